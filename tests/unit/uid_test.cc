/* Unit tests of Uids: equal strings share one address, per thread. */

#include <gtest/gtest.h>

#include "zq.h"

#include <string>

TEST(Uid, EqualStringsShareOneAddress)
{
    std::string a = "Button";
    std::string b = "Butt";
    b += "on";
    EXPECT_EQ(Zq_GetUid(a.c_str()), Zq_GetUid(b.c_str()));
    EXPECT_STREQ(Zq_GetUid(a.c_str()), "Button");
    EXPECT_NE(Zq_GetUid("Button"), Zq_GetUid("button"));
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
	    TCL_THREAD_STACK_DEFAULT, TCL_THREAD_JOINABLE), TCL_OK);
    int result = 0;
    Tcl_JoinThread(id, &result);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, Zq_GetUid("Button"));
}
