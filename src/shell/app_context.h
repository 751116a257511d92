#pragma once
// What every window is given: the workspace state, the text table and the message seam.
namespace swx {

class Workspace;
class Text_Table;
class Prompter;

struct App_Context {
    Workspace& Ws;
    Text_Table& Texts;
    Prompter& Ask;
};

} // namespace swx
