#pragma once
// swx9k41-cli dump PROJECT_DIR: prints PROJECT_DIR/bin/bank1.bin and bank2.bin decoded, as JSON.
int Run_Dump_Command(int argc, char** argv);
