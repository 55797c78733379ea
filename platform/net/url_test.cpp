#include "platform/net/url.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(Base64Test, DecodesWhatItEncodesAndRefusesTextThatIsNotBase64) {
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("{\"k\":1}"), std::string("\0\xff\x10", 3)}) {
    SCOPED_TRACE(Base64Encode(bytes));
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
  }
  EXPECT_EQ(Base64Encode("abc"), "YWJj");
  EXPECT_EQ(Base64Decode("YWI="), "ab");
  EXPECT_EQ(Base64Decode("YWJjYQ=="), "abca");
  // Cut short, a foreign character, padding inside the text or too much of it.
  for (const char* bad : {"YWJ", "Y%Jj", "YW=j", "=YWJ", "YQ==YWJj", "Y==="}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Base64Decode(bad).has_value());
  }
}

}  // namespace
}  // namespace cv
