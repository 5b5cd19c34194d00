// Width tables lent from one layout to the next: a table given back serves the next layout
// in its font only, measures as a table made afresh, and is never lent to two layouts at once.

#include "platform/report/text.h"

#include <QFont>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform::report;

namespace {

QFont fontOf(const char* family, double points, bool bold)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

class TextWidthsTest : public ::testing::Test {
protected:
    void SetUp() override { installFontSubstitutions(); }

    const std::vector<QFont> fonts = {fontOf("Arial", 7, false), fontOf("Arial", 7, true), fontOf("Arial", 9, false),
                                      fontOf("Courier New", 8, false)};
    const std::vector<QString> texts = {QStringLiteral("PICANHA BOVINA"), QStringLiteral("1.199.000,000"),
                                        QStringLiteral("AVTo"), QStringLiteral("AÇÃO São Paulo"),
                                        QStringLiteral("0123ØØØØ")};
};

// Fonts taken in turn, twice over: every width from a lent table is the width a table
// of its own font made afresh gives, whatever the tables measured for the layouts before.
TEST_F(TextWidthsTest, LentTablesMeasureAsFreshOnesOfTheirOwnFont)
{
    for (int round = 0; round < 2; ++round) {
        for (const QFont& font : fonts) {
            SCOPED_TRACE(font.toString().toStdString());
            TextWidths fresh(font);
            std::unique_ptr<TextWidths> lent = TextWidths::borrow(font);
            ASSERT_TRUE(lent);
            for (const QString& text : texts) {
                EXPECT_EQ(lent->width(text), fresh.width(QStringView(text))) << text.toStdString();
                EXPECT_EQ(lent->width(QStringView(text)), fresh.width(QStringView(text))) << text.toStdString();
            }
            TextWidths::giveBack(std::move(lent));
        }
    }
}

TEST_F(TextWidthsTest, ATableGivenBackServesTheNextLayoutAndIsLentToOneAtATime)
{
    const QFont& font = fonts.front();
    std::unique_ptr<TextWidths> first = TextWidths::borrow(font);
    TextWidths* const table = first.get();
    TextWidths::giveBack(std::move(first));
    std::unique_ptr<TextWidths> again = TextWidths::borrow(font);
    EXPECT_EQ(again.get(), table) << "the table measured for one layout is kept for the next";
    std::unique_ptr<TextWidths> meanwhile = TextWidths::borrow(font);
    EXPECT_NE(meanwhile.get(), again.get()) << "two layouts at once get tables of their own";
    std::unique_ptr<TextWidths> otherFont = TextWidths::borrow(fonts.back());
    TextWidths::giveBack(std::move(again));
    std::unique_ptr<TextWidths> ofOtherFont = TextWidths::borrow(fonts.back());
    EXPECT_NE(ofOtherFont.get(), table) << "a table is lent for its own font only";
    TextWidths::giveBack(std::move(meanwhile));
    TextWidths::giveBack(std::move(otherFont));
    TextWidths::giveBack(std::move(ofOtherFont));
}

}  // namespace
