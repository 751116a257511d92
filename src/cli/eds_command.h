#pragma once
// swx9k41-cli eds PROJECT_DIR OUT.eds: writes the EDS file of the project.
int Run_Eds_Command(int argc, char** argv);
