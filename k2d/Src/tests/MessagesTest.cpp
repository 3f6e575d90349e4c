/*
 * Builds each kind of message directly and reads its fields back, with no application or receiver
 * involved. Two things are pinned down: the defaults a message carries before anyone answers it,
 * and the constructor arguments that must come back unchanged. The literal type numbers and flag
 * bits are checked as well, so renumbering a message or a flag fails here.
 */
#include "k2d/Src/Messages.h"

#include <gtest/gtest.h>

using namespace NK2dLib;

TEST(MessagesTest, AnswerFieldsStayZeroUntilAReceiverSetsThem)
{
    EXPECT_EQ(CMessage(MSG_USER).GetResult(), 0);
    EXPECT_EQ(CFocusMessage(MSG_SETFOCUS).accepted, 0);
    EXPECT_EQ(CDragMessage(MSG_DROP, nullptr, nullptr).accepted, 0);
    const CHitTestMessage hit(CScreenPoint(3, 4));
    EXPECT_EQ(hit.hit, 0);
    EXPECT_EQ(hit.GetPoint(), CScreenPoint(3, 4));
}

TEST(MessagesTest, AnUnansweredTooltipQueryAsksForALookUp)
{
    const CTooltipMessage query;
    EXPECT_EQ(query.GetType(), 35u);
    EXPECT_EQ(query.GetResult(), 0) << "no tooltip";
    // The one answer field here that does not start at zero, so a query nobody touched can be told
    // from one answered with an empty text.
    EXPECT_EQ(query.lookUp, 1);
    EXPECT_EQ(query.stringId, 0u);
    EXPECT_EQ(query.ownPosition, 0);
    EXPECT_TRUE(query.text.empty());
    EXPECT_EQ(query.position, CScreenPoint(0, 0));
}

TEST(MessagesTest, InputMethodMessagesSayWhichRecordTheyCarry)
{
    SCandidateRecord candidates;
    candidates.candidates = {u"\u6f22", u"\u611f"};
    candidates.selection = 1;
    // The record type passed picks the constructor, and with it the flag: a candidate record sets
    // bit 2, a composition record bit 1. The other record stays empty but can still be read.
    CImeMessage opened(MSG_IME_OPENCANDIDATE, candidates);
    EXPECT_EQ(opened.GetType(), 44u);
    EXPECT_EQ(opened.GetFlags() & 1, 0) << "composition record not filled";
    EXPECT_EQ(opened.GetFlags() & 2, 2) << "candidate record filled";
    EXPECT_FALSE(opened.IsProcessed());
    EXPECT_EQ(opened.GetCandidate().candidates.size(), 2u);
    EXPECT_TRUE(opened.GetComposition().composition.empty());
    opened.SetProcessed();
    EXPECT_EQ(opened.GetFlags(), 2 | 4);
    opened.ClearProcessed();
    EXPECT_FALSE(opened.IsProcessed());

    SCompositionRecord composition;
    composition.composition = u"ka";
    composition.cursor = 2;
    const CImeMessage changed(MSG_IME_COMPOSITION, composition);
    EXPECT_EQ(changed.GetFlags(), 1);
    EXPECT_EQ(changed.GetComposition().cursor, 2);
}

TEST(MessagesTest, PayloadsKeepWhatTheyWereGiven)
{
    // The numbers nearly all differ and two are negative, so swapped arguments or a lost sign
    // would show.
    const CMouseMessage mouse(MSG_BUTTONUP, 1, -5, 600, 7, -8, 0, 1);
    EXPECT_EQ(mouse.GetButtons(), 1u);
    EXPECT_EQ(mouse.GetX(), -5);
    EXPECT_EQ(mouse.GetY(), 600);
    EXPECT_EQ(mouse.GetDx(), 7);
    EXPECT_EQ(mouse.GetDy(), -8);
    EXPECT_EQ(mouse.GetFlag(), 1);
    const CKeyMessage key(MSG_KEYDOWN, 0x41, 1, 30);
    EXPECT_EQ(key.GetKey(), 0x41u);
    EXPECT_EQ(key.GetRepeat(), 1u);
    EXPECT_EQ(key.GetKeyData(), 30);
    const CSizeMessage size(640, 480);
    EXPECT_EQ(size.GetWidth(), 640);
    EXPECT_EQ(size.GetHeight(), 480);
    const CZOrderMessage order(2, nullptr);
    EXPECT_EQ(order.GetMode(), 2u);
    EXPECT_EQ(order.GetType(), 40u);
}
