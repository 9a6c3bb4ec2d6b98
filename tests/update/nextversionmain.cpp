// The program as its own next release: this build in everything but the application version. The
// self-update test publishes it as the update of the built program and checks that the installed
// copy starts as 0.1.5.
#include "qmain.h"

int main(int argc, char **argv)
{
    return qMainWithVersion(argc, argv, "0.1.5");
}
