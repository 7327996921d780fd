/* Finding an optional library and its symbols without loading it. */

#include <gtest/gtest.h>

#include "x11/library_probe.h"

TEST(LibraryProbe, LoadedLibraryAnswersByItsSymbols)
{
    const char *const present[] = {"malloc", "free"};
    const char *const lacking[] = {"malloc", "zq_probe_no_such_symbol"};
    EXPECT_EQ(ZqProbeLibrary("libc.so.6", present), ZqProbeResult::Present);
    EXPECT_EQ(ZqProbeLibrary("libc.so.6", lacking), ZqProbeResult::Lacking);
}

TEST(LibraryProbe, NamesTheLoaderCannotFindAreMissingAndPathsAreNotFollowed)
{
    const char *const symbols[] = {"main"};
    EXPECT_EQ(ZqProbeLibrary("libzq-probe-absent.so.77", symbols), ZqProbeResult::Missing);
    EXPECT_EQ(ZqProbeLibrary("./libc.so.6", symbols), ZqProbeResult::Unknown);
}
