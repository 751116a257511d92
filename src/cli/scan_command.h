#pragma once

// "swx9k41-cli scan URL [options]": browse an OPC UA server through the
// opcua_search library and print one JSON object per variable and line.
// argv holds the arguments after the word "scan". Returns the exit code:
// 0 done, 1 the scan failed (one line "error: ..." on stderr), 2 usage error.
int Run_Scan_Command(int argc, char** argv);
