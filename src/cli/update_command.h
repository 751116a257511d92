#pragma once
// swx9k41-cli update PROJECT_DIR --ip A.B.C.D [--option 0|1|2] [--read-back|--no-read-back]
//                   [--port N] [--port-sec N]
// The update step without windows: builds the banks, checks the device with ICMP echo, writes
// Ethernet_Update.xml beside the program and runs the updater from there, printing its lines.
// Exits 0 when the updater succeeded, 1 on any failure (one line "error: ..." on stderr), 2 on a
// usage error.
int Run_Update_Command(int argc, char** argv);
