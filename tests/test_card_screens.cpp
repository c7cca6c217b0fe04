// The band editor, the card viewer, the album, the ticket exchange and the store on a headless
// game with a fresh save: what the player sees and what reaches the record and the save file.
#include "engine/Animation.hpp"
#include "engine/Error.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/ScrollList.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "screens/AlbumCards.hpp"
#include "screens/EditBand.hpp"
#include "screens/GachaTicket.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/Store.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/elementNewMemberObtained.hpp"
#include "screens/element_BandMemberDetails.hpp"
#include "screens/element_CardsViewer.hpp"
#include "screens/element_StoreItem.hpp"
#include "scripts/CardCollection.hpp"
#include "scripts/Cards.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "support/GameFixture.hpp"

namespace fs = std::filesystem;
namespace cc = card_collection;
using player_record::Holding;
using test_support::GameFixture;
using Strings = std::vector<std::string>;

namespace {

// Gives the ids in catalogue order, so an album filled from it owns one copy of each of the nine
// cards.
Strings all_cards()
{
    Strings out;
    for (const auto& [id, card] : Cards::cards().items()) out.push_back(id);
    return out;
}

}  // namespace

// Tests change the live record through player(), drive a screen by emitting button signals or
// pressing keys, then compare the live record with saved_player(), which reads the file. Band and
// slot indexes start at 0, so "band 2" in the comments is index 1 in the code.
class CardScreensTest : public GameFixture {
protected:
    // Must come first in each test. Later expectations count from the fresh record it leaves: six
    // cards in the album, the same six filling band 1, the other bands empty, 10 live passes and
    // no stickers.
    void start()
    {
        boot_with_new_player("Card Tester");
    }
    // Loads the save into separate Vars that share only the user path, so the live record is not
    // overwritten and a change not yet saved shows up as a difference. A failed load is reported
    // but does not stop the test.
    Json saved_player()
    {
        Vars v;
        v.user_path_root = game->vars.user_path_root;
        EXPECT_EQ(SaveData(v, &game->resources).load_savedata(), engine::OK);
        return v.player;
    }
    // A reference to the live record: writing through it bypasses the open screen, which shows the
    // change only after a refresh or when it next reads the record.
    Json& player() { return game->vars.player; }
    // The card in a slot, or nullopt when the slot is empty. Both indexes start at 0 and i must
    // stay below 6.
    std::optional<std::string> slot(int band, int i)
    {
        return player_record::band_cards(player(), band)[std::size_t(i)];
    }
    // Returns "none" when nothing holds the focus, so a lost focus fails as a readable text
    // mismatch instead of a null access.
    std::string focused() const
    {
        auto* owner = app->tree().focus_owner();
        return owner ? owner->name() : "none";
    }
    // Opens the details of the listed card and confirms it.
    void choose(element_CardsViewer* v, const std::string& id)
    {
        const Strings& listed = v->listed();
        const auto at = std::find(listed.begin(), listed.end(), id);
        // A fatal assertion in a helper returns from the helper only. The calling test goes on and
        // fails at its own checks, with the id printed here as the clue.
        ASSERT_NE(at, listed.end()) << id;
        // Card buttons are indexed like listed(), so the position of the id is also the number of
        // its button.
        v->card_button(std::size_t(at - listed.begin()))->pressed.emit();
        frames(1);
        ASSERT_TRUE(v->details_shown());
        // What follows depends on the screen that opened the viewer: the choice may be accepted,
        // which closes the overlays, or refused, which leaves them open.
        v->confirm_button()->pressed.emit();
        frames(1);
    }
};

// A band is either complete or empty once the player is done with it. The test goes through the
// three moments when a partial band is cleared: opening the editor on it, pressing its own button
// again, and switching to another band.
TEST_F(CardScreensTest, LeavingABandHalfMadeEmptiesItAndFiguresFollowTheSlots)
{
    start();
    // Band 2 has five members and is selected when the editor opens: it is emptied at once.
    for (int i = 0; i < 5; ++i)
        cc::set_band_slot(
            player(), 1, i,
            Strings{"reded_live", "darozo_live", "dud_schoolday", "devoz_schoolday", "vavoda_schoolday"}[i]);
    // Set before the editor is opened, because the selected band is looked at while the screen
    // opens.
    player_record::set_selected_band(player(), 1);
    auto* e = open<EditBand>("EditBand");
    ASSERT_NE(e, nullptr);
    // A default BandCards has every slot empty, so this comparison covers all six at once.
    EXPECT_EQ(player_record::band_cards(player(), 1), player_record::BandCards{});
    EXPECT_TRUE(e->band_button(1)->button_pressed());
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(e->figure(i)->visible);

    // Band 1 is complete: every figure shows its card and jumps in.
    e->band_button(0)->pressed.emit();
    EXPECT_EQ(player_record::selected_band(player()), 0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(e->figure(i)->visible);
        EXPECT_EQ(e->figure(i)->card_id(), slot(0, i));
        EXPECT_EQ(e->figure(i)->anim()->current_animation(), "jump");
    }
    EXPECT_TRUE(e->details()->row(5).root->visible);

    // A slot emptied by hand, then the band's own button again: the whole band goes.
    cc::set_band_slot(player(), 0, 3, std::nullopt);
    // The slot was emptied directly in the record, so the editor has to be told to redraw. The
    // refresh only hides the figure and row of slot 4; the other five cards stay until the band
    // button is pressed.
    e->refresh_slots();
    EXPECT_FALSE(e->figure(3)->visible);
    EXPECT_FALSE(e->details()->row(3).root->visible);
    e->band_button(0)->pressed.emit();
    EXPECT_EQ(player_record::band_cards(player(), 0), player_record::BandCards{});

    // Switching away from a band of five leaves it empty; a complete band stays as it is.
    player()["bands"][2] =
        Json::array({"reded_live", "darozo_live", "dud_schoolday", "devoz_schoolday", "vavoda_schoolday", nullptr});
    // Both bands are written as raw JSON, where null marks an empty slot. Band 3 lacks its sixth
    // card and band 4 has all six.
    player()["bands"][3] = Json::array(
        {"reded_live", "darozo_live", "dud_schoolday", "devoz_schoolday", "vavoda_schoolday", "voduva_schoolday"});
    // Arriving at a partial band by its button keeps its cards, unlike opening the editor on one.
    // Only the next press, which leaves band 3, clears it.
    e->band_button(2)->pressed.emit();
    EXPECT_EQ(slot(2, 0), "reded_live");
    e->band_button(3)->pressed.emit();
    EXPECT_EQ(player_record::band_cards(player(), 2), player_record::BandCards{});
    e->band_button(4)->pressed.emit();
    EXPECT_TRUE(player_record::band_complete(player(), 3));
}

// An index past the end and a negative one must both fall back to index 0 instead of reaching the
// band array.
TEST_F(CardScreensTest, ASelectedBandTheRecordLacksOpensTheFirstBand)
{
    start();
    for (int selected : {42, -3}) {
        SCOPED_TRACE(selected);
        player_record::set_selected_band(player(), selected);
        auto* e = open<EditBand>("EditBand");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(player_record::selected_band(player()), 0);
        EXPECT_TRUE(e->band_button(0)->button_pressed());
        // Non-const indexing past the end of a JSON array appends nulls, so an unchecked access
        // with 42 would show here as a longer array.
        EXPECT_EQ(player()["bands"].size(), 10u);
        // The fallback must not be taken for a half-made band: the six starting cards are still
        // there.
        EXPECT_TRUE(player_record::band_complete(player(), 0));
    }
}

// The list for a slot is the album minus the cards already in the selected band. A second rule
// applies on confirming: a member may appear once per band, whichever of their cards is used,
// except when the new card replaces that member's own slot.
TEST_F(CardScreensTest, TheSlotListOffersTheAlbumOutsideTheBandAndKeepsAMemberOnce)
{
    start();
    cc::add_to_album(player(), "reded_live");
    auto* e = open<EditBand>("EditBand");
    element_CardsViewer* v = e->viewer();

    // The starting band holds the starting album: only the new card is offered.
    e->slot_button(0)->pressed.emit();
    ASSERT_TRUE(v->list_shown());
    EXPECT_EQ(v->listed(), Strings{"reded_live"});
    EXPECT_FALSE(v->empty_notice_shown());

    // Slot 1 holds another member; Reded is in slot 3: refused, and the details stay open.
    choose(v, "reded_live");
    EXPECT_TRUE(game->error_msg->is_shown());
    EXPECT_EQ(game->error_msg->text(), game->tr("MEMBERALREADYBAND"));
    EXPECT_TRUE(v->details_shown());
    EXPECT_TRUE(v->list_shown());
    // The refusal comes before any write, so the slot keeps its former card.
    EXPECT_EQ(slot(0, 0), "vavoda_schoolday");
    // Message, details and list are closed from the top down, so the next slot button starts with
    // no overlay open.
    game->error_msg->close();
    v->cancel_details();
    v->close_list();

    // Into slot 3 it replaces Reded's other card.
    e->slot_button(2)->pressed.emit();
    choose(v, "reded_live");
    EXPECT_FALSE(game->error_msg->is_shown());
    EXPECT_FALSE(v->list_shown());
    EXPECT_FALSE(v->details_shown());
    EXPECT_EQ(slot(0, 2), "reded_live");
    EXPECT_EQ(e->figure(2)->card_id(), "reded_live");
    // The viewer keeps the data of the chosen card after closing, so the screen can still read it
    // then.
    EXPECT_EQ(v->card["id_card"], "reded_live");

    // Now the replaced card is the one offered; an empty band 2 offers the whole album.
    e->slot_button(4)->pressed.emit();
    // The slot's own card is not offered either: of seven album cards six are in the band, which
    // leaves one.
    EXPECT_EQ(v->listed(), Strings{"reded_schoolday"});
    v->close_list();
    e->band_button(1)->pressed.emit();
    e->slot_button(0)->pressed.emit();
    // Band 2 has no cards to subtract, so the six starting cards and the added one are all listed,
    // even those used in band 1.
    EXPECT_EQ(v->listed().size(), 7u);
}

// Edits stay in memory until the player leaves the editor, and leaving is allowed only with a
// complete selected band. The save file therefore keeps the last complete line-up while the band
// is being rebuilt.
TEST_F(CardScreensTest, OnlyACompleteSelectedBandLeavesAndIsSavedThen)
{
    start();
    auto* e = open<EditBand>("EditBand");
    e->reset_button()->pressed.emit();
    EXPECT_EQ(player_record::band_cards(player(), 0), player_record::BandCards{});
    // Nothing reaches the file before leaving.
    EXPECT_EQ(player_record::band_cards(saved_player(), 0)[0], "vavoda_schoolday");
    press("ui_cancel");
    EXPECT_TRUE(game->error_msg->is_shown());
    EXPECT_EQ(game->error_msg->text(), game->tr("BANDINCOMPLETE"));
    EXPECT_EQ(game->current_screen_name(), "EditBand");
    // The screen name alone could still be right while a change is under way, so the flag is
    // checked as well.
    EXPECT_FALSE(game->scene_changer->changing_scene);
    game->error_msg->close();

    // Fill band 1 again with a different order, then leave.
    const Strings order = {"dud_schoolday",   "darozo_schoolday", "devoz_schoolday",
                           "reded_schoolday", "voduva_schoolday", "vavoda_schoolday"};
    // Each chosen card drops out of the next list, so this also shows that the list is rebuilt for
    // every slot. Choosing the same card twice would fail inside choose().
    for (int i = 0; i < 6; ++i) {
        e->slot_button(i)->pressed.emit();
        choose(e->viewer(), order[std::size_t(i)]);
    }
    EXPECT_TRUE(player_record::band_complete(player(), 0));
    press("ui_cancel");
    EXPECT_EQ(after_change(), "MainScr");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(player_record::band_cards(saved_player(), 0)[std::size_t(i)], order[std::size_t(i)]);
}

// Follows the focus through slot, grid, details and full-size picture, then back out. Each cancel
// must close just the topmost overlay and return the focus to where that overlay was opened.
TEST_F(CardScreensTest, KeysMoveOverTheGridInTwoDimensionsAndCancelClosesOneOverlayAtATime)
{
    start();
    player()["album_card"] = all_cards();
    // Index 2 is an empty band in a fresh save, so no card is filtered out and all nine are
    // listed.
    player_record::set_selected_band(player(), 2);
    auto* e = open<EditBand>("EditBand");
    element_CardsViewer* v = e->viewer();
    EXPECT_EQ(focused(), "Slot1");
    press("ui_accept");
    ASSERT_TRUE(v->list_shown());
    ASSERT_EQ(v->listed().size(), 9u);
    EXPECT_EQ(focused(), "Card_" + v->listed()[0]);
    // The focus index goes 0, then 1, then 1 + kColumns, then kColumns. With nine cards this needs
    // kColumns to be at most 7, or the card below would not exist.
    press("ui_right");
    EXPECT_EQ(focused(), "Card_" + v->listed()[1]);
    press("ui_down");
    EXPECT_EQ(focused(), "Card_" + v->listed()[1 + element_CardsViewer::kColumns]);
    press("ui_left");
    EXPECT_EQ(focused(), "Card_" + v->listed()[element_CardsViewer::kColumns]);
    press("ui_accept");
    ASSERT_TRUE(v->details_shown());
    EXPECT_EQ(v->detail_text("name_card"), v->card["name_card"].get<std::string>());
    EXPECT_EQ(focused(), "Confirm");

    // Full size over the details, each closed by cancel in turn; the screen stays.
    v->zoom_button()->pressed.emit();
    ASSERT_TRUE(v->zoom_shown());
    press("ui_cancel");
    EXPECT_FALSE(v->zoom_shown());
    EXPECT_TRUE(v->details_shown());
    press("ui_cancel");
    EXPECT_FALSE(v->details_shown());
    EXPECT_TRUE(v->list_shown());
    // Focus returns to the card whose details were open, not to the first in the list.
    EXPECT_EQ(focused(), "Card_" + v->listed()[element_CardsViewer::kColumns]);
    press("ui_cancel");
    EXPECT_FALSE(v->list_shown());
    EXPECT_EQ(focused(), "Slot1");
    // The selected band is empty, so a cancel that slipped through to the editor would have raised
    // the incomplete-band message. Its absence shows that the overlays used up every press.
    EXPECT_FALSE(game->error_msg->is_shown());
    EXPECT_EQ(game->current_screen_name(), "EditBand");
    EXPECT_EQ(player_record::band_cards(player(), 2), player_record::BandCards{});
}

// A touch that begins on a card button may turn out to be a scroll. The drag must move the grid
// and cancel the press, while a touch without movement must still count as one.
TEST_F(CardScreensTest, DraggingOverTheThumbnailsScrollsWithoutOpeningACard)
{
    start();
    player()["album_card"] = all_cards();
    // Enough cards for a second screenful: the album lists each entry.
    for (const std::string& id : all_cards()) cc::add_to_album(player(), id);
    auto* a = open<AlbumCards>("AlbumCards");
    a->my_cards_button()->pressed.emit();
    element_CardsViewer* v = a->viewer();
    // Without room to scroll the drag would have no effect and the rest would prove nothing. The
    // 18 entries, nine cards twice, are there to provide it.
    ASSERT_GT(v->grid()->max_scroll(), 0.f);
    engine::Button* b = v->card_button(7);
    // Taken once before the drag, because the button moves with the grid while the finger's path
    // has to be measured from a fixed point.
    const engine::Vec2 from = b->global_center();
    app->inject(engine::InputEvent::make_touch(engine::InputEvent::Type::TouchDown, from, app->now()));
    frames(1);
    // The finger moves up 30 units a frame, to 150 after five steps, and is lifted at that same
    // point. A frame after each event lets it be handled before the next.
    for (int i = 1; i <= 5; ++i) {
        auto move = engine::InputEvent::make_touch(engine::InputEvent::Type::TouchMove,
                                                   from - engine::Vec2{0, 30.f * i}, app->now());
        app->inject(move);
        frames(1);
    }
    app->inject(
        engine::InputEvent::make_touch(engine::InputEvent::Type::TouchUp, from - engine::Vec2{0, 150}, app->now()));
    frames(1);
    EXPECT_GT(v->grid()->scroll_offset(), 0.f);
    EXPECT_FALSE(v->details_shown());

    // A touch that stays put opens its card.
    const engine::Vec2 at = v->card_button(1)->global_center();
    // The point was read after the drag, when the grid had already moved. Down and up use the same
    // position, in separate frames.
    app->inject(engine::InputEvent::make_touch(engine::InputEvent::Type::TouchDown, at, app->now()));
    frames(1);
    app->inject(engine::InputEvent::make_touch(engine::InputEvent::Type::TouchUp, at, app->now()));
    frames(1);
    EXPECT_TRUE(v->details_shown());
}

// The album uses the same viewer as the editor but only for looking: confirm is hidden and cancel
// reads as close. Owned cards follow the order of the album, missing ones the order of the
// catalogue.
TEST_F(CardScreensTest, TheAlbumShowsOwnedCardsInOrderObtainedAndMissingOnesLocked)
{
    start();
    cc::add_to_album(player(), "satanya_highwaytohell");
    auto* a = open<AlbumCards>("AlbumCards");
    element_CardsViewer* v = a->viewer();
    a->my_cards_button()->pressed.emit();
    EXPECT_EQ(v->list_title_text(), game->tr("CARDSALBUM"));
    ASSERT_EQ(v->listed().size(), 7u);
    EXPECT_EQ(v->listed().back(), "satanya_highwaytohell");
    v->card_button(6)->pressed.emit();
    EXPECT_FALSE(v->confirm_button()->visible);
    EXPECT_EQ(v->cancel_button()->text, game->tr("CLOSE"));
    EXPECT_FALSE(v->locked_mark_shown());
    // This card acts once, so no duration is shown even though its data carries an active time of
    // 10.
    EXPECT_EQ(v->detail_text("skill_time"), "N/A");
    EXPECT_EQ(v->detail_text("name_band"), "Unknown");
    v->cancel_details();
    v->close_list();

    a->missing_cards_button()->pressed.emit();
    EXPECT_EQ(v->list_title_text(), game->tr("AVAILABLECARDS"));
    // Seven of the nine cards are owned, which leaves these two.
    EXPECT_EQ(v->listed(), (Strings{"reded_live", "darozo_live"}));
    v->card_button(0)->pressed.emit();
    EXPECT_TRUE(v->locked_mark_shown());
    EXPECT_FALSE(v->confirm_button()->visible);
    v->cancel_details();
    v->close_list();

    player()["album_card"] = all_cards();
    // The list is built anew on each press, so the album just filled in the record is enough to
    // make it empty.
    a->missing_cards_button()->pressed.emit();
    EXPECT_TRUE(v->empty_notice_shown());
    // With no card to hold the focus it goes to the close button, so the keys still have a way
    // out.
    EXPECT_EQ(focused(), "Close");

    // The album's back goes to the main screen.
    v->close_list();
    press("ui_cancel");
    EXPECT_EQ(after_change(), "MainScr");
}

// The ticket is spent and the card added when the choice is confirmed. Opening the list, looking
// at details or going back leaves the count alone.
TEST_F(CardScreensTest, ATicketBuysTheChosenMissingCardAndTheScreenOpensAnew)
{
    start();
    player_record::set_holding(player(), Holding::GachaTicket3, 1);
    auto* t = open<GachaTicket>("GachaTicket");
    // The argument is the star number of the ticket, not a position.
    EXPECT_EQ(t->count_text(3), "1");
    EXPECT_EQ(t->count_text(4), "0");
    EXPECT_FALSE(t->use_button(3)->disabled);
    EXPECT_TRUE(t->use_button(4)->disabled);

    // Looking and going back spends nothing.
    t->use_button(3)->pressed.emit();
    element_CardsViewer* v = t->viewer();
    EXPECT_EQ(v->list_title_text(), game->tr("SELECTMEMBERTOGETWITHTICK"));
    // satanya_highwaytohell is missing from the album too but is not offered: the ticket covers
    // cards of its own star number only.
    EXPECT_EQ(v->listed(), (Strings{"reded_live", "darozo_live"}));
    v->card_button(1)->pressed.emit();
    v->cancel_details();
    v->close_list();
    EXPECT_EQ(player_record::holding(player(), Holding::GachaTicket3), 1);

    t->use_button(3)->pressed.emit();
    choose(v, "darozo_live");
    EXPECT_TRUE(t->reveal()->visible);
    EXPECT_EQ(player_record::holding(player(), Holding::GachaTicket3), 0);
    EXPECT_EQ(cc::album(player()).back(), "darozo_live");
    // Read while the reveal is still on screen: ticket and card are already in the file, so
    // stopping the game at this point loses neither.
    const Json saved = saved_player();
    EXPECT_EQ(player_record::holding(saved, Holding::GachaTicket3), 0);
    EXPECT_EQ(cc::album(saved).back(), "darozo_live");
    // The card was not owned before, so no stickers come with it.
    EXPECT_EQ(player_record::holding(saved, Holding::GachaStickers), 0);

    t->reveal()->tap();
    t->reveal()->continue_pressed();
    EXPECT_EQ(after_change(), "GachaTicket");
    // The change leads to a screen of the same name, so the new one is fetched from the game. The
    // earlier pointers t and v belong to the screen that was left and must not be used from here
    // on.
    auto* again = dynamic_cast<GachaTicket*>(game->current_screen());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->count_text(3), "0");
    EXPECT_TRUE(again->use_button(3)->disabled);
}

// Holding tickets is enough to open the list even when nothing is left to choose, and an empty
// list costs nothing.
TEST_F(CardScreensTest, WithBothThreeStarCardsOwnedTheTicketListIsEmpty)
{
    start();
    player_record::set_holding(player(), Holding::GachaTicket3, 4);
    cc::add_to_album(player(), "reded_live");
    cc::add_to_album(player(), "darozo_live");
    auto* t = open<GachaTicket>("GachaTicket");
    t->use_button(3)->pressed.emit();
    EXPECT_TRUE(t->viewer()->empty_notice_shown());
    EXPECT_TRUE(t->viewer()->listed().empty());
    EXPECT_EQ(player_record::holding(player(), Holding::GachaTicket3), 4);
}

TEST_F(CardScreensTest, AStorePurchaseAsksWithItsFourValuesAndChangesTwoBalances)
{
    start();
    player_record::set_holding(player(), Holding::StarCoins, 100);
    auto* s = open<Store>("Store");
    const auto& coin_items = s->items("star_coins");
    // The 5 live passes for 100 coins can be bought; every dearer item cannot.
    element_StoreItem* passes = nullptr;
    for (element_StoreItem* it : coin_items) {
        if (it->item_type == "live_pass" && it->cost == 100) passes = it;
        // A price equal to the balance is still affordable: with 100 coins, an item at 100 is
        // enabled and one at 101 would be disabled.
        EXPECT_EQ(it->disabled, it->cost > 100) << it->item_type;
    }
    ASSERT_NE(passes, nullptr);
    passes->pressed.emit();
    ASSERT_TRUE(s->confirmation_shown());
    // The four values go in the order quantity, item, price, currency.
    EXPECT_EQ(s->confirm_text(),
              game->translation.tr_format("ARESUREBUY",
                                          {"5", game->tr("ITEM_LIVE_PASS"), "100", game->tr("ITEM_STAR_COINS")}));
    // No changes nothing.
    press("ui_cancel");
    EXPECT_FALSE(s->confirmation_shown());
    EXPECT_EQ(player_record::holding(player(), Holding::StarCoins), 100);

    passes->pressed.emit();
    s->yes_button()->pressed.emit();
    EXPECT_FALSE(s->buying_shown());
    EXPECT_EQ(game->error_msg->text(), game->tr("PURCHASESUCCESS"));
    // 100 coins minus 100 leaves 0, and the 10 passes of a new player plus 5 make 15. The label,
    // the live record and the file must all agree.
    EXPECT_EQ(player_record::holding(player(), Holding::StarCoins), 0);
    EXPECT_EQ(player_record::holding(player(), Holding::LivePasses), 15);
    EXPECT_EQ(s->coins_text(), "0");
    EXPECT_EQ(player_record::holding(saved_player(), Holding::LivePasses), 15);
    // The items are updated after the purchase without reopening the store; at a balance of 0 each
    // of them is too dear.
    for (element_StoreItem* it : coin_items) EXPECT_TRUE(it->disabled) << it->item_type;
    game->error_msg->close();

    // The sticker section is never disabled: a purchase it cannot cover is refused.
    s->show_section("gacha_stickers");
    EXPECT_TRUE(s->section_shown("gacha_stickers"));
    EXPECT_FALSE(s->section_shown("star_coins"));
    element_StoreItem* ticket = s->items("gacha_stickers")[3];
    ASSERT_FALSE(ticket->disabled);
    ticket->pressed.emit();
    s->yes_button()->pressed.emit();
    EXPECT_EQ(game->error_msg->text(), game->tr("UNKERROR"));
    // A refusal must leave both sides of the trade alone, so price and goods are checked. The
    // coins are checked too, in case the wrong currency were charged.
    EXPECT_EQ(player_record::holding(player(), Holding::GachaStickers), 0);
    EXPECT_EQ(player_record::holding(player(), Holding::GachaTicket3), 0);
    EXPECT_EQ(player_record::holding(player(), Holding::StarCoins), 0);
}

TEST_F(CardScreensTest, AStoreItemOneCoinShortIsDisabledWhenTheStoreOpens)
{
    start();
    // The cheapest coin item costs 100, so 99 is the highest balance at which none can be bought.
    player_record::set_holding(player(), Holding::StarCoins, 99);
    auto* s = open<Store>("Store");
    for (element_StoreItem* it : s->items("star_coins")) EXPECT_TRUE(it->disabled) << it->item_type;
    for (element_StoreItem* it : s->items("gacha_stickers")) EXPECT_FALSE(it->disabled) << it->item_type;
    // With nothing to buy the keys still start from the section's button and reach the other.
    EXPECT_EQ(focused(), "Tab_star_coins");
    press("ui_right");
    EXPECT_EQ(focused(), "Tab_gacha_stickers");
    press("ui_accept");
    EXPECT_TRUE(s->section_shown("gacha_stickers"));
    // Sticker items stay enabled whatever the balance, so here the focus can move from the section
    // button to the first item.
    EXPECT_EQ(focused(), "Item1");
}
