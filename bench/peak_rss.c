/*
 * peak_rss.c --
 *
 *	Runs a command and prints its peak resident memory in KiB to standard
 *	error. A small launcher of its own, so that the figure is the command's
 *	and not the memory of a large parent (such as Python) that the kernel
 *	counts for a child until it calls exec.
 *	    zq_peak_rss COMMAND [ARG...]
 */

#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
	fprintf(stderr, "usage: %s command ?arg ...?\n", argv[0]);
	return 2;
    }
    pid_t child = fork();
    if (child < 0) {
	perror("fork");
	return 2;
    }
    if (child == 0) {
	execvp(argv[1], argv + 1);
	perror(argv[1]);
	_exit(127);
    }
    int status;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) < 0) {
	perror("wait4");
	return 2;
    }
    fprintf(stderr, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
