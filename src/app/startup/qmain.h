#pragma once

// Turns one command line into one run of the front end and returns that run's exit code.
int qMain(int argc, char **argv);
