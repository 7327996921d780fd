/* The order in which libnotify's names are tried. */

#include <gtest/gtest.h>

#include "x11/notify_loader.h"

#include <string>
#include <vector>

namespace {

/* Tries the names, succeeding only for the one given; returns the names tried. */
std::vector<std::string> TriedUntil(const std::string &present, void **handle)
{
    // Only the address matters, as a handle that is not null. Being static, it is still valid when
    // the caller looks at the handle.
    static int marker;
    std::vector<std::string> tried;
    *handle = ZqLoadFirstLibrary(zqNotifyLibraryNames, [&](const char *name) -> void * {
	// The name is noted before the outcome is decided, so the one that loads is in the list too.
	tried.emplace_back(name);
	return present == name ? &marker : nullptr;
    });
    return tried;
}

} // namespace

TEST(NotifyLoader, NewestVersionFirstAndStopsAtTheFirstThatLoads)
{
    void *handle;
    EXPECT_EQ(TriedUntil("libnotify.so.4", &handle), std::vector<std::string>{"libnotify.so.4"});
    EXPECT_NE(handle, nullptr);

    std::vector<std::string> upToOne{"libnotify.so.4", "libnotify.so.3", "libnotify.so.2",
	    "libnotify.so.1"};
    EXPECT_EQ(TriedUntil("libnotify.so.1", &handle), upToOne);
    EXPECT_NE(handle, nullptr);

    std::vector<std::string> all = upToOne;
    all.emplace_back("libnotify.so");
    // No library name equals "none", so all five are tried and the handle ends up null.
    EXPECT_EQ(TriedUntil("none", &handle), all);
    EXPECT_EQ(handle, nullptr);
}

TEST(NotifyLoader, NamesAreBareSoThatOnlySystemPathsAreSearched)
{
    // The dynamic loader takes a name with a slash as a path and searches its library directories
    // for one without.
    for (const char *name : zqNotifyLibraryNames) {
	EXPECT_EQ(std::string(name).find('/'), std::string::npos) << name;
    }
}
