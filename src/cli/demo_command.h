#pragma once
// swx9k41-cli demo PROJECTS_DIR: writes the example project "Demo" into PROJECTS_DIR/Demo, made
// to be scanned, built and sent to the simulated device that scripts/demo starts on 127.0.0.1.
int Run_Demo_Command(int argc, char** argv);
