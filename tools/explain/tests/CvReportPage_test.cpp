// The page's inline pieces: base64 for data: URIs (padding at every length)
// and HTML escaping of labels and SMILES.
#include <gtest/gtest.h>

#include "CvReportPage.h"

TEST(CvReportPage, Base64PadsEveryLength) {
  struct Case {
    std::string bytes, encoded;
  };
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                        {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"}, {std::string("\x89PNG\xff\x00", 6), "iVBOR/8A"}};
  for (const Case& c : cases) EXPECT_EQ(base64(c.bytes), c.encoded) << c.bytes;
}

