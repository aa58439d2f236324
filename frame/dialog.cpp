/*
 * Shows a message with buttons on the console, waits for an answer and returns the chosen button,
 * counted from 1. The screen size decides once per call between a drawn box and a plain line of
 * text. Both forms loop on the keyboard and leave the meaning of a key to a separate function,
 * acting only on the outcome it returns. The box saves what it covers when drawn and puts it back
 * when closed, so draw() has to come first and close() has to be called on the way out.
 */
#include "frame/dialog.h"

#include "console/key_codes.h"
#include "core/machine.h"
#include "frame/console_session.h"
#include "frame/dialog_keys.h"
#include "frame/dialog_layout.h"
#include "frame/faults.h"
#include "frame/keyboard.h"

namespace frame {

namespace {

constexpr std::uint8_t kNormal = 0x4F;     // bright white on red
constexpr std::uint8_t kHighlight = 0x1F;  // bright white on blue
// The single-line frame in the console character set.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomRight = '\xD9', kBottomLeft = '\xC0',
               kHorizontal = '\xC4', kVertical = '\xB3';

// Keeps references to the layout and the button texts, so both must outlive the box. No destructor
// restores the screen; only close() does.
class ScreenBox {
public:
    ScreenBox(console::Writer& writer, const DialogLayout& layout, const std::vector<std::string>& buttons)
        : writer_(writer), layout_(layout), buttons_(buttons),
          area_{layout.top, layout.left, layout.bottom, layout.right} {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            row_.texts.push_back(buttons[i]);
            // Each button is drawn with a blank on both sides, so its text starts one column
            // further right: a button at column 30 has its text at 31.
            row_.text_columns.push_back(layout.button_columns[i] + 1);
        }
        row_.row = layout.button_row;
    }

    // The whole box in one batch, so it reaches the console in one refresh.
    void draw(int current) {
        saved_cursor_ = writer_.cursor();
        saved_shape_ = writer_.cursor_shape();
        saved_batching_ = writer_.batching();
        // A batch already opened by the caller is used as it is. Batching is then 0 while the box
        // waits, and close() brings the caller's level back.
        if (saved_batching_ == 0) writer_.set_batching(1);
        // The shape is saved before the cursor is hidden, or close() would leave it hidden. In the
        // same way the cells must be copied before the first text is put over them.
        writer_.set_cursor_shape(console::CursorShape::none);
        saved_cells_ = writer_.copy_out(area_);

        const int width = layout_.right - layout_.left + 1;
        // The two corners take one column each: left 20 and right 59 make a width of 40 and an
        // edge of 38.
        const std::string edge(static_cast<std::size_t>(width - 2), kHorizontal);
        const std::string inside(static_cast<std::size_t>(width - 2), ' ');
        writer_.put_text(layout_.top, layout_.left, kTopLeft + edge + kTopRight, kNormal, true);
        for (int r = layout_.top + 1; r < layout_.bottom; ++r)
            writer_.put_text(r, layout_.left, kVertical + inside + kVertical, kNormal, true);
        writer_.put_text(layout_.bottom, layout_.left, kBottomLeft + edge + kBottomRight, kNormal, true);
        // The message and buttons come after the frame rows, whose blanks would wipe them out.
        for (const MessageLine& line : layout_.lines) writer_.put_text(line.row, line.column, line.text, kNormal, false);
        put_buttons(current);

        writer_.set_batching(0);
        writer_.refresh();
    }

    // Only the button row changes, so only it is sent again.
    void highlight(int current) {
        put_buttons(current);
        writer_.refresh();
    }

    const ButtonRow& buttons() const { return row_; }

    // The cells, cursor and cursor style as they were before the box.
    void close() {
        // Needs the values saved by draw(). The batching level goes back last, after the restored
        // screen has been refreshed.
        writer_.copy_back(area_, saved_cells_);
        writer_.move_cursor(saved_cursor_);
        writer_.set_cursor_shape(saved_shape_);
        writer_.refresh();
        writer_.set_batching(saved_batching_);
    }

private:
    void put_buttons(int current) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            // The current button counts from 1 and the index from 0, so 2 highlights the second
            // text. The colour covers the blanks too: "Quit" takes six cells.
            const std::uint8_t colour = static_cast<int>(i) + 1 == current ? kHighlight : kNormal;
            writer_.put_text(layout_.button_row, layout_.button_columns[i], " " + buttons_[i] + " ", colour, false);
        }
    }

    console::Writer& writer_;
    const DialogLayout& layout_;
    const std::vector<std::string>& buttons_;
    console::Rect area_;
    ButtonRow row_;
    std::vector<console::Cell> saved_cells_;
    console::Point saved_cursor_;
    console::CursorShape saved_shape_ = console::CursorShape::normal;
    int saved_batching_ = 0;
};

int screen_form(console::Writer& writer, const std::string& message, const std::vector<std::string>& buttons) {
    // Computed once, before the wait, and used unchanged until the box closes.
    const DialogLayout layout = layout_dialog(writer.rows(), writer.cols(), message, buttons);
    ScreenBox box(writer, layout, buttons);
    int current = 1;
    box.draw(current);
    for (;;) {
        const int key = wait_key();
        // Taken after the wait, so that it belongs to the key just received and not to an earlier
        // one.
        const console::Point mouse = mouse_position();
        const DialogKeyOutcome outcome = screen_form_key(key, current, box.buttons(), {mouse.row, mouse.col});
        if (outcome.step == DialogStep::End) {
            // The screen is put back before the answer is returned, so the caller never runs with
            // the box still showing.
            box.close();
            return outcome.button;
        }
        // An outcome that is neither End nor Highlight changes nothing, and the loop waits for the
        // next key.
        if (outcome.step == DialogStep::Highlight) {
            current = outcome.button;
            box.highlight(current);
        }
    }
}

// For a screen too small for a box: the message, then the buttons in brackets, on the console.
int text_form(console::Writer& writer, const std::string& message, const std::vector<std::string>& buttons) {
    // "Disk full" with the buttons Quit and Retry becomes "Disk full (Quit, Retry) ". Line feeds
    // gain a carriage return, so each new line starts at the left edge.
    std::string text;
    for (char byte : message) text += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    text += " (";
    for (std::size_t i = 0; i < buttons.size(); ++i) text += (i > 0 ? ", " : "") + buttons[i];
    text += ") ";
    writer.write(text);
    for (;;) {
        const int key = wait_key();
        const DialogKeyOutcome outcome = text_form_key(key, buttons);
        if (outcome.step != DialogStep::End) continue;
        // Echoes the character that chose a button. Codes below 32 are control characters and
        // those above 255 do not fit in one byte, so neither is written; nor is a key that ended
        // the wait without a button.
        if (outcome.button > 0 && key >= 32 && key <= 255) writer.write(std::string(1, static_cast<char>(key)));
        return outcome.button;
    }
}

}  // namespace

int ALERT(const core::Text& message, const std::vector<core::Text>& buttons) {
    core::Activation routine("ALERT", kFrameModule);
    console::Writer* writer = active_writer();
    // Without a console nobody can answer: the first button, as a quit request would give.
    if (!writer) return 1;
    // The converted texts are locals here because both forms only take references to them for the
    // length of the wait.
    const std::string lines = message_with_line_feeds(message);
    const std::vector<std::string> shown = dialog_buttons(buttons);
    return uses_screen_form(writer->rows(), writer->cols()) ? screen_form(*writer, lines, shown)
                                                            : text_form(*writer, lines, shown);
}

}  // namespace frame
