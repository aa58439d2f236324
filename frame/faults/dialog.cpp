#include "frame/faults/dialog.h"

#include "console/key_codes.h"
#include "core/machine.h"
#include "frame/faults/dialog_keys.h"
#include "frame/faults/dialog_layout.h"
#include "frame/faults/frame_module.h"
#include "frame/keyboard/keyboard.h"
#include "frame/session/console_session.h"

namespace frame {

namespace {

constexpr std::uint8_t kNormal = 0x4F;     // bright white on red
constexpr std::uint8_t kHighlight = 0x1F;  // bright white on blue
// The single-line frame in the console character set.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomRight = '\xD9', kBottomLeft = '\xC0', kHorizontal = '\xC4',
               kVertical = '\xB3';

// The box while it waits: drawn over the screen model, or, on a screen too small for a box,
// written as a line of text. Laid out again for the new size whenever the model changes size,
// keeping the current button.
class Box final : public console::Overlay {
public:
    Box(console::Writer& writer, const std::string& message, const std::vector<std::string>& buttons)
        : writer_(writer), message_(message), buttons_(buttons) {
        writer_.set_overlay(this);
    }
    ~Box() { writer_.set_overlay(nullptr); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    void show(int current) {
        current_ = current;
        lay_out();
        writer_.send();
    }

    // Only the button row changes, so only it is sent again.
    void highlight(int current) {
        current_ = current;
        if (drawn_) put_buttons();
        writer_.send();
    }

    bool screen_form() const { return screen_form_; }
    const ButtonRow& button_row() const { return row_; }
    const std::vector<std::string>& buttons() const { return buttons_; }

    // The screen as it was before the box.
    void close() {
        writer_.set_overlay(nullptr);
        take_away();
        writer_.send();
    }

    // The cells, cursor and cursor style as they were before the box.
    void take_away() override {
        if (!drawn_) return;
        writer_.copy_back(area_, saved_cells_);
        writer_.move_cursor(saved_cursor_);
        writer_.set_cursor_shape(saved_shape_);
        drawn_ = false;
    }

    // The text form is written once each time the screen becomes too small for a box.
    void lay_out() override {
        const bool was_text_form = laid_out_ && !screen_form_;
        laid_out_ = true;
        screen_form_ = uses_screen_form(writer_.rows(), writer_.cols());
        if (screen_form_) {
            draw(layout_dialog(writer_.rows(), writer_.cols(), message_, buttons_));
        } else if (!was_text_form) {
            writer_.write(text_form_line());
        }
    }

private:
    // The whole box in one batch, so it reaches the console in one send.
    void draw(const DialogLayout& layout) {
        area_ = console::Rect{layout.top, layout.left, layout.bottom, layout.right};
        row_ = ButtonRow{};
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            row_.texts.push_back(buttons_[i]);
            row_.text_columns.push_back(layout.button_columns[i] + 1);
        }
        row_.row = layout.button_row;
        button_columns_ = layout.button_columns;

        const console::Writer::Batch batch(writer_);
        saved_cursor_ = writer_.cursor();
        saved_shape_ = writer_.cursor_shape();
        writer_.set_cursor_shape(console::CursorShape::none);
        saved_cells_ = writer_.copy_out(area_);
        drawn_ = true;

        const int width = layout.right - layout.left + 1;
        const std::string edge(static_cast<std::size_t>(width - 2), kHorizontal);
        const std::string inside(static_cast<std::size_t>(width - 2), ' ');
        writer_.put_text(layout.top, layout.left, kTopLeft + edge + kTopRight, kNormal);
        for (int r = layout.top + 1; r < layout.bottom; ++r)
            writer_.put_text(r, layout.left, kVertical + inside + kVertical, kNormal);
        writer_.put_text(layout.bottom, layout.left, kBottomLeft + edge + kBottomRight, kNormal);
        for (const MessageLine& line : layout.lines) writer_.put_text(line.row, line.column, line.text, kNormal);
        put_buttons();
    }

    void put_buttons() {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const std::uint8_t colour = static_cast<int>(i) + 1 == current_ ? kHighlight : kNormal;
            writer_.put_text(row_.row, button_columns_[i], " " + buttons_[i] + " ", colour);
        }
    }

    // The message, then the buttons in brackets.
    std::string text_form_line() const {
        std::string text;
        for (char byte : message_) text += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
        text += " (";
        for (std::size_t i = 0; i < buttons_.size(); ++i) text += (i > 0 ? ", " : "") + buttons_[i];
        return text + ") ";
    }

    console::Writer& writer_;
    const std::string& message_;
    const std::vector<std::string>& buttons_;
    int current_ = 1;
    bool laid_out_ = false;
    bool screen_form_ = false;

    // The screen form as drawn.
    bool drawn_ = false;
    console::Rect area_;
    ButtonRow row_;
    std::vector<int> button_columns_;
    std::vector<console::Cell> saved_cells_;
    console::Point saved_cursor_;
    console::CursorShape saved_shape_ = console::CursorShape::normal;
};

// Keys until one ends the box: in the form the box has at that moment.
int wait_for_choice(console::Writer& writer, Box& box) {
    int current = 1;
    box.show(current);
    for (;;) {
        const console::KeyEvent event = wait_key();
        // A quit request ends the box with its current button, whatever key came along.
        const int key = core::machine().quit_requested ? 0 : event.code;
        const console::Point mouse = event.mouse.value_or(console::Point{});
        const DialogKeyOutcome outcome = box.screen_form()
                                             ? screen_form_key(key, current, box.button_row(), {mouse.row, mouse.col})
                                             : text_form_key(key, box.buttons());
        if (outcome.step == DialogStep::end) {
            // The text form shows the letter that chose a button.
            if (!box.screen_form() && outcome.button > 0 && key >= 32 && key <= 255)
                writer.write(std::string(1, static_cast<char>(key)));
            box.close();
            return outcome.button;
        }
        if (outcome.step == DialogStep::highlight) {
            current = outcome.button;
            box.highlight(current);
        }
    }
}

}  // namespace

int ALERT(const core::Text& message, const std::vector<core::Text>& buttons) {
    core::Activation routine("ALERT", kFrameModule);
    console::Writer* writer = active_writer();
    // Without a console nobody can answer: the first button, as a quit request would give.
    if (!writer) return 1;
    const std::string lines = message_with_line_feeds(message);
    const std::vector<std::string> shown = dialog_buttons(buttons);
    Box box(*writer, lines, shown);
    return wait_for_choice(*writer, box);
}

}  // namespace frame
