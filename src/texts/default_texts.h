#pragma once

namespace swx {

// One built-in English text of the text table.
struct Default_Text {
    int Index;
    const char* Text; // UTF-8
};

// Every index that has a built-in English text, sorted by index; all others hold " ".
extern const Default_Text Default_Texts[];
extern const int Default_Texts_Count;

} // namespace swx
