#include "screens/EventGifts.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScrDownloadData.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Functions.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/StoryEvent.hpp"

#include <algorithm>
#include <charconv>

using namespace engine;

namespace {

constexpr float kBarWidth = 760;
// The answer is one small object; anything bigger is not the service's.
constexpr std::size_t kMaxAnswerBytes = 16 * 1024;

}  // namespace

const std::array<const char*, EventGifts::kGifts>& EventGifts::threshold_labels()
{
    static const std::array<const char*, kGifts> labels = {"1,500 pts", "3,000 pts", "5,000 pts", "8,000 pts",
                                                           "12,000 pts"};
    return labels;
}

std::string EventGifts::points_text(const engine::Translation& tr, const std::string& label)
{
    // The labels group thousands with a comma; the player's language may group them otherwise.
    std::string number = label.substr(0, label.find(' '));
    const std::string separator = tr.has("THOUSANDS_SEPARATOR") ? tr.tr("THOUSANDS_SEPARATOR") : ",";
    for (auto at = number.find(','); at != std::string::npos; at = number.find(',', at + separator.size()))
        number.replace(at, 1, separator);
    return tr.has("GIFT_POINTS") ? tr.tr_format("GIFT_POINTS", {number}) : label;
}

EventGifts::EventGifts(Game& game) : Screen(game, "EventGifts") {}

// The request stops (and its thread ends) before the screen's nodes go.
EventGifts::~EventGifts() { m_http.reset(); }

void EventGifts::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 190});

    auto* points = add<NinePatch>("Points", r.texture("assets/ui/panel.png"), Vec2{1040, 96}, 22);
    points->position = {120, 96};
    auto* caption = points->add<Label>("Caption", g.tr("EVENT_POINTS"), 20);
    caption->position = {28, 14};
    caption->color = {220, 200, 240, 255};
    m_total = points->add<Label>("Total", "", 30);
    m_total->bold = true;
    m_total->position = {28, 42};
    m_total->color = {255, 214, 92, 255};
    points->add<ColorRect>("Track", Vec2{kBarWidth, 22}, Color{70, 58, 120, 255})->position = {250, 50};
    m_bar = points->add<ColorRect>("Bar", Vec2{0, 22}, Color{255, 112, 178, 255});
    m_bar->position = {250, 50};

    struct Look {
        const char* icon;
        const char* key;
    };
    const Look looks[kGifts] = {{"assets/star_coin_icon.png", "GIFT_COINS"},
                                {"assets/gacha_ticket_3.png", "GIFT_TICKET3"},
                                {"assets/star_coin_icon.png", "GIFT_COINS"},
                                {"assets/gacha_ticket_3.png", "GIFT_TICKET3"},
                                {"assets/gacha_ticket_4.png", "GIFT_TICKET4"}};
    for (int i = 0; i < kGifts; ++i) {
        const auto& gift = story_event::gifts()[std::size_t(i)];
        auto* row = add<NinePatch>("Gift" + std::to_string(i), r.texture("assets/ui/panel.png"), Vec2{1040, 80}, 20);
        row->position = {120, 206.f + float(i) * 88.f};
        auto* icon = row->add<Sprite>("Icon", r.texture(looks[i].icon));
        icon->centered = false;
        icon->position = {24, 12};
        icon->size = {56, 56};
        auto* what = row->add<Label>("Goods", g.translation.tr_format(looks[i].key, {std::to_string(gift.amount)}), 24);
        what->position = {100, 24};
        what->width = 470;
        m_claimed[std::size_t(i)] = row->add<Label>("Claimed", g.tr("GIFT_CLAIMED"), 20);
        m_claimed[std::size_t(i)]->position = {580, 28};
        m_claimed[std::size_t(i)]->color = {140, 230, 160, 255};
        auto* b = apply_button_looks(
            r,
            row->add<Button>("Claim", points_text(g.translation, threshold_labels()[std::size_t(i)]), Vec2{300, 60}));
        b->position = {720, 10};
        b->font_size = 24;
        b->bold = true;
        b->pressed.connect(*this, [this, i] { claim(i); });
        m_buttons[std::size_t(i)] = b;
    }

    m_loading = add<Label>("Loading", g.tr("LOADING"), 26);
    m_loading->position = {0, 654};
    m_loading->width = 1280;
    m_loading->align = Align::Center;
    m_loading->visible = false;

    // A cheat for trying the gifts out: only with the developer tools of a development run.
    m_dev_panel = add<Node>("DeveloperPanel");
    m_dev_field = m_dev_panel->add<LineEdit>("Points", Vec2{220, 48});
    m_dev_field->position = {760, 652};
    m_dev_field->placeholder = "points";
    auto* set = apply_button_looks(r, m_dev_panel->add<Button>("Set", "Set points", Vec2{170, 48}));
    set->position = {990, 652};
    set->font_size = 20;
    set->pressed.connect(*this, [this] { set_points_from(m_dev_field->text()); });
    m_dev_panel->visible = g.options.developer_tools;

    m_title = add<element_ScreenTitle>(g, "EVENTGIFTS_TITLE");
    m_title->back.connect(*this, [this] {
        if (m_leaving) return;
        m_leaving = true;
        game().scene_changer->change_scene("SelectStory_Chapter");
    });
}

void EventGifts::ready()
{
    Game& g = game();
    HttpSettings settings;
    settings.ca_bundle = ScrDownloadData::ca_bundle(g);
    settings.max_body_bytes = kMaxAnswerBytes;
    // The answer decides whether goods are paid, so it comes over verified HTTPS only.
    settings.https_only = true;
    m_http = std::make_unique<HttpRequest>(g.app.tasks(), settings);
    m_http->request_completed.connect(*this, [this](const HttpResult& res) { on_answer(res); });
    build_layout();
    refresh();
}

// The displays, the gift buttons and the cap, in the order of entering the screen.
void EventGifts::refresh()
{
    Json& p = game().vars.player;
    const long long total = player_record::event_points(p);
    m_total->text = std::to_string(total);
    m_bar->size.x = kBarWidth * float(std::clamp<long long>(total, 0, kBarRange)) / float(kBarRange);
    // The thresholds come from the labels as written, whatever language the buttons show them in.
    for (int i = 0; i < kGifts; ++i)
        m_thresholds[std::size_t(i)] = story_event::threshold_from_label(threshold_labels()[std::size_t(i)])
                                           .value_or(story_event::kMaxEventPoints);
    enable_gifts();
    story_event::cap_event_points(p);
    focus_first();
}

void EventGifts::focus_first()
{
    if (game().is_android()) return;
    for (Button* b : m_buttons)
        if (!b->disabled) {
            b->grab_focus();
            return;
        }
    m_title->back_button()->grab_focus();
}

void EventGifts::enable_gifts()
{
    const Json& p = game().vars.player;
    const long long total = player_record::event_points(p);
    for (int i = 0; i < kGifts; ++i) {
        const bool claimed = story_event::gift_claimed(p, i);
        // While a claim waits for its answer no gift can be claimed, so none is paid twice.
        m_buttons[std::size_t(i)]->disabled = m_pending || claimed || total < m_thresholds[std::size_t(i)];
        m_claimed[std::size_t(i)]->visible = claimed;
    }
}

std::string EventGifts::service_url() const { return game().service_url("check_event_date.php"); }

void EventGifts::claim(int gift)
{
    if (m_pending || m_leaving || gift < 0 || gift >= kGifts) return;
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    m_pending = gift;
    m_loading->visible = true;
    enable_gifts();
    const int started = Functions::make_post_request(service_url(), std::nullopt, *m_http);
    if (started != OK) {
        print_error("No se pudo enviar la consulta de la fecha del evento: " + std::to_string(started));
        HttpResult failed;
        failed.result = REQUEST_FAILED;
        on_answer(failed);
    }
}

void EventGifts::on_answer(const HttpResult& res)
{
    Game& g = game();
    const int gift = m_pending.value_or(0);
    m_pending.reset();
    m_loading->visible = false;
    std::string message;
    switch (story_event::read_date_answer(res)) {
    case story_event::DateAnswer::Running:
        story_event::pay_gift(g.vars.player, gift);
        SaveData(g.vars, &g.resources).save_savedata();
        message = "GIFTOBTAINED";
        break;
    case story_event::DateAnswer::Ended: message = "ENDDATEHASPASSED"; break;
    case story_event::DateAnswer::Unusable:
        message = g.translation.tr_format("NEEDINTERNETFOREXCHANGE",
                                          {std::to_string(res.result), std::to_string(res.status)});
        break;
    }
    // The buttons and the focus first, so the message box hands the focus back to a live button.
    enable_gifts();
    focus_first();
    g.error_msg->show_msg(message);
}

void EventGifts::set_points_from(const std::string& text)
{
    long long points = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), points);
    if (ec != std::errc()) points = 0;
    Json& p = game().vars.player;
    player_record::set_event_points(p, story_event::points_event(p), points);
    refresh();
}

const std::string& EventGifts::total_text() const { return m_total->text; }
float EventGifts::bar_fill() const { return m_bar->size.x / kBarWidth; }
bool EventGifts::loading_shown() const { return m_loading->visible; }
