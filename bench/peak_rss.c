/*
 * peak_rss.c --
 *
 *	Runs a command once and times it directly: fork, exec and wait4, then
 *	prints its wall seconds, cpu seconds and peak resident KiB on one last
 *	line of standard error. Being small, this parent's memory (which the
 *	kernel counts for a child until it calls exec) stays below the command's.
 *	    zq_peak_rss COMMAND [ARG...]
 */

#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(const struct timespec *t)
{
    return (double)t->tv_sec + (double)t->tv_nsec / 1e9;
}

static double CpuSeconds(const struct rusage *usage)
{
    return (double)usage->ru_utime.tv_sec + usage->ru_utime.tv_usec / 1e6
	    + (double)usage->ru_stime.tv_sec + usage->ru_stime.tv_usec / 1e6;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
	fprintf(stderr, "usage: %s command ?arg ...?\n", argv[0]);
	return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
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
    clock_gettime(CLOCK_MONOTONIC, &end);
    fprintf(stderr, "%.6f %.6f %ld\n", Seconds(&end) - Seconds(&start),
	    CpuSeconds(&usage), usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
