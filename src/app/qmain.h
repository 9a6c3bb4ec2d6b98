#pragma once

// Turns one command line into one run of the front end and returns that run's exit code.
int qMain(int argc, char **argv);

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
// Test builds only: the same program under another application version. The self-update test
// installs a second build of the program that differs from this one in nothing else.
int qMainWithVersion(int argc, char **argv, const char *version);
#endif
