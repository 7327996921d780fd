/* Unit tests of Uids: equal strings share one address, per thread. */

#include <gtest/gtest.h>

#include "zq.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

TEST(Uid, EqualStringsShareOneAddress)
{
    std::string a = "Button";
    std::string b = "Butt";
    b += "on";
    EXPECT_EQ(Zq_GetUid(a.c_str()), Zq_GetUid(b.c_str()));
    EXPECT_STREQ(Zq_GetUid(a.c_str()), "Button");
    EXPECT_NE(Zq_GetUid("Button"), Zq_GetUid("button"));
}

TEST(Uid, StayTheSameAcrossTableGrowthForShortLongAndEmptyStrings)
{
    std::vector<std::string> names = {"", std::string(3000, 'x'), std::string(600, 'y')};
    for (int i = 0; i < 20000; i++) {
	names.push_back(".f" + std::to_string(i % 7) + ".b" + std::to_string(i));
    }
    std::vector<Zq_Uid> first;
    for (const std::string &name : names) {
	first.push_back(Zq_GetUid(name.c_str()));
    }
    for (size_t i = 0; i < names.size(); i++) {
	std::string copy = names[i];
	ASSERT_EQ(Zq_GetUid(copy.c_str()), first[i]) << names[i];
	ASSERT_EQ(std::string(first[i]), names[i]);
    }
    EXPECT_NE(first[3], first[4]);
}

namespace {

Tcl_ThreadCreateType UidInOtherThread(void *clientData)
{
    *static_cast<Zq_Uid *>(clientData) = Zq_GetUid("Button");
    Tcl_ExitThread(0);
    TCL_THREAD_CREATE_RETURN;
}

} // namespace

TEST(Uid, EachThreadHasItsOwnTable)
{
    Zq_Uid other = nullptr;
    Tcl_ThreadId id;
    ASSERT_EQ(Tcl_CreateThread(&id, UidInOtherThread, &other,
		      TCL_THREAD_STACK_DEFAULT, TCL_THREAD_JOINABLE),
	    TCL_OK);
    int result = 0;
    Tcl_JoinThread(id, &result);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, Zq_GetUid("Button"));
}

/*
 * The table compares stored hash bits, lengths and first bytes before the
 * text, and trusts the first bytes alone for short strings: two strings
 * of one length whose kept hash bits agree must still be told apart, both
 * when they fit in the first bytes and when they share those and differ
 * later.
 */
TEST(Uid, StringsWhoseKeptHashBitsCollideStayApart)
{
    for (std::string prefix : {"", "collide"}) {
	std::unordered_map<uint32_t, std::string> seen;
	std::string a, b;
	for (int i = 0; a.empty() && i < 4000000; i++) {
	    std::string name = prefix + std::to_string(10000000 + i);
	    auto bits = static_cast<uint32_t>(std::hash<std::string_view>{}(name));
	    auto [at, added] = seen.emplace(bits, name);
	    if (!added) {
		a = at->second;
		b = name;
	    }
	}
	ASSERT_FALSE(a.empty()) << prefix;
	Zq_Uid ua = Zq_GetUid(a.c_str());
	Zq_Uid ub = Zq_GetUid(b.c_str());
	EXPECT_NE(ua, ub) << a << " " << b;
	EXPECT_EQ(std::string(ua), a);
	EXPECT_EQ(std::string(ub), b);
	EXPECT_EQ(Zq_GetUid(std::string(a).c_str()), ua);
	EXPECT_EQ(Zq_GetUid(std::string(b).c_str()), ub);
    }
}
