#pragma once
// swx9k41-cli validate PROJECT_DIR: runs each editor's load and validation on the project's files.
int Run_Validate_Command(int argc, char** argv);
