#pragma once
// swx9k41-cli check PROJECT_DIR [--json]: the data-array analysis of a project, one finding a
// line ("error: ..." or "warning: ...") or one JSON document; exit 0 when no finding is an error.
int Run_Check_Command(int argc, char** argv);
