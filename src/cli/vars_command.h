#pragma once
// swx9k41-cli vars export|import: one server's read or write variables as a CSV file.
int Run_Vars_Command(int argc, char** argv);
