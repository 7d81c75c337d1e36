/*
 * Checks that five markup characters are escaped and UTF-8 bytes pass unchanged.
 */
#include "HtmlText.h"

#include <gtest/gtest.h>

TEST(HtmlText, MarkupCharactersBecomeEntities) {
  EXPECT_EQ(tarnel::htmlEscaped("C[N+](=O)[O-] <b>&\"'"), "C[N+](=O)[O-] &lt;b&gt;&amp;&quot;&#39;");
  EXPECT_EQ(tarnel::htmlEscaped("\xCE\x94G"), "\xCE\x94G");
}
