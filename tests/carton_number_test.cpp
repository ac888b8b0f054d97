// The carton number's text: prefix, zero-padded number, total, suffix.

#include "carton_number.h"

#include <gtest/gtest.h>

namespace {

TEST(CartonNumberText, BuildsPrefixPaddedNumberTotalAndSuffix) {
    struct Case {
        CartonNumberFormat format;
        int number, last;
        const char* text;
    };
    const Case cases[] = {
        // The default is the plain decimal number.
        {{}, 1, 10, "1"},
        {{}, 1000, 1000, "1000"},
        {{}, 0, 10, "0"},
        {{"C/NO. ", 3, "", false, 0}, 7, 10, "C/NO. 007"},
        {{"C/NO. ", 3, "", false, 0}, 1000, 1000, "C/NO. 1000"},
        {{"", 1, "", true, 0}, 12, 250, "12/250"},
        {{"", 3, "", true, 1200}, 5, 10, "005/1200"},
        {{"No.", 1, " 箱", true, 0}, 3, 3, "No.3/3 箱"},
        {{"", 6, "", false, 0}, 42, 42, "000042"},
        // Out-of-range digit counts are held to 1 to 6.
        {{"", 0, "", false, 0}, 5, 5, "5"},
        {{"", 9, "", false, 0}, 5, 5, "000005"},
        // A sign stays in front of the zeros.
        {{"", 3, "", false, 0}, -4, 5, "-004"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cartonNumberText(c.format, c.number, c.last), QString::fromUtf8(c.text)) << c.text;
}

}  // namespace
