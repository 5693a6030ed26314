// Tests of the label's automatic size, measured in the real font on the test X server.
#include <gtest/gtest.h>

#include "platform/form.h"
#include "platform/label.h"

namespace {

using platform::TForm;
using platform::TLabel;

class LabelTest : public ::testing::Test {
 protected:
  // Declared before the label so that the form is built first, as members are built in declaration
  // order, and is there for the label's constructor.
  TForm form{nullptr};
  TLabel* label = new TLabel(&form);  // owned by the form
};

TEST_F(LabelTest, ACaptionChangeSizesTheLabelToTheTextAndKeepsLeft) {
  label->SetLeft(8);
  label->SetTop(280);
  label->SetCaption("Loading . . .");
  const int shortWidth = label->Width();
  EXPECT_GT(shortWidth, 30);
  EXPECT_GE(label->Height(), 11) << "at least the font's pixel size";

  // The longer caption grows the width only: the left and top set before any caption stay where
  // they were.
  label->SetCaption("Loading . . . and a good deal more");
  EXPECT_GT(label->Width(), shortWidth);
  EXPECT_EQ(label->Left(), 8);
  EXPECT_EQ(label->Top(), 280);
}

TEST_F(LabelTest, AnExplicitWidthHoldsUntilTheTextChanges) {
  label->SetCaption("Loading . . .");
  const int textWidth = label->Width();
  const int textHeight = label->Height();
  label->SetWidth(392);
  label->SetCaption("Loading . . .");  // the same text: no new size
  EXPECT_EQ(label->Width(), 392);
  EXPECT_EQ(label->Height(), textHeight);
  label->SetCaption("Step 2 of 5");
  label->SetCaption("Loading . . .");
  EXPECT_EQ(label->Width(), textWidth);
}

TEST_F(LabelTest, ExplicitWidthBeforeTheFirstMeasureStillGetsTheTextHeight) {
  label->SetCaption("Step 1");
  label->SetWidth(100);
  EXPECT_EQ(label->Width(), 100);
  EXPECT_GE(label->Height(), 11);
}

TEST_F(LabelTest, AcceleratorsAreMeasuredAsDrawn) {
  label->SetCaption("File");
  const int plain = label->Width();
  label->SetCaption("&File");
  // The ampersand only marks the underlined character, so "&File" is as wide as "File".
  EXPECT_EQ(label->Width(), plain) << "a single ampersand is not drawn";
  label->SetCaption("A&B");
  const int prefixed = label->Width();
  // "&&" draws one '&', so "A&B" is wider than "AB".
  label->SetCaption("A&&B");
  EXPECT_GT(label->Width(), prefixed) << "a double ampersand draws one";
}

TEST_F(LabelTest, NegativeSizesAreHarmless) {
  label->SetWidth(-8);
  label->SetTop(-20);
  // A negative width is kept as given, until a caption is measured over it.
  EXPECT_EQ(label->Width(), -8);
  EXPECT_EQ(label->Top(), -20);
  label->SetCaption("x");
  EXPECT_GT(label->Width(), 0);
}

TEST_F(LabelTest, AHugeCaptionIsMeasuredOnlyAsFarAsItCanBeDrawn) {
  // The test asks only that measuring 50 MiB of one wide glyph finishes with a positive width.
  label->SetCaption(std::string(50 * 1024 * 1024, 'W'));
  EXPECT_GT(label->Width(), 0);
}

}  // namespace
