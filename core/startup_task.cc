/*
 * startup_task.cc --
 *
 *	What start-up work does before its thread starts: the standard
 *	descriptors are made open, as Tcl does for the process later.
 */

#include "startup_task.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void ZqOpenClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
	if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
	    continue;
	}
	/* The lowest free number is this one, the lower ones being open. */
	int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
	if (opened > 2) {
	    close(opened);
	}
    }
}
