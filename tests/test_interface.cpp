// The host interface and lifecycle: the version handshake, the set-up record, the three child
// windows over the placeholders, and the fourteen entry points.
#include "fixture.h"

TEST_F(PreviewTest, CreatesTheThreeWindowsOverThePlaceholders)
{
    ASSERT_TRUE(Create());
    ASSERT_NE(ImageWnd(), nullptr);
    ASSERT_NE(RulerXWnd(), nullptr);
    ASSERT_NE(RulerYWnd(), nullptr);
    RECT r;
    GetWindowRect(ImageWnd(), &r);
    EXPECT_EQ(r.left, 42);
    EXPECT_EQ(r.top, 42);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
}
