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

/*
 * A library the tests never load is read from its file: every defined name
 * is found through the file's hash table, imported and unknown names are not.
 */
TEST(LibraryProbe, UnloadedLibraryAnswersFromItsFile)
{
    const char *const anchor[] = {"notify_init"};
    if (ZqProbeLibrary("libnotify.so.4", anchor) == ZqProbeResult::Missing) {
	GTEST_SKIP() << "libnotify.so.4 is not installed";
    }
    const char *const defined[] = {"notify_init", "notify_uninit", "notify_is_initted",
	    "notify_notification_new", "notify_notification_show",
	    "notify_notification_set_hint_uint32", "notify_urgency_get_type",
	    "notify_marshal_VOID__UINT_UINT", "notify_get_server_caps"};
    for (const char *name : defined) {
	const char *const one[] = {name};
	EXPECT_EQ(ZqProbeLibrary("libnotify.so.4", one), ZqProbeResult::Present) << name;
    }
    EXPECT_EQ(ZqProbeLibrary("libnotify.so.4", defined), ZqProbeResult::Present);
    for (const char *name : {"g_free", "g_hash_table_lookup", "notify_init_", "notify", "",
		 "zq_probe_no_such_symbol"}) {
	const char *const pair[] = {"notify_init", name};
	EXPECT_EQ(ZqProbeLibrary("libnotify.so.4", pair), ZqProbeResult::Lacking) << name;
    }
}
