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
