#pragma once
// swx9k41-cli build PROJECT_DIR: compiles the project into PROJECT_DIR/bin/bank1.bin and bank2.bin.
int Run_Build_Command(int argc, char** argv);
