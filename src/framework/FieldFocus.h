#pragma once
#include <QString>
#include <QWidget>
#include <functional>

// A control whose text must read as a value of its kind (a number, a date). What
// it shows and cannot be taken is refused where it was typed: a message naming the
// field, the focus back in it, and the value it held before shown again.
class CheckedInput {
public:
    virtual ~CheckedInput() = default;
    // The message for what the control shows, `caption` naming the field; empty
    // when it can be taken (an empty text included).
    virtual QString inputProblem(const QString &caption) const = 0;
    // Shows the value the control held before the refused text.
    virtual void restoreInput() = 0;
    // The widget that takes the typing; the focus goes back there.
    virtual QWidget *typingWidget() = 0;

    // The checked input a widget is or belongs to (a date edit's line edit), or null.
    static CheckedInput *around(QWidget *w);
};

// The caption a person reads for a control: a "caption" set on it, else the label
// beside it (its buddy, its form row, or the nearest label left of it in its grid
// row), else its field's label, else its name. Without the closing colon.
QString captionOf(QWidget *control);
void setCaption(QWidget *control, const QString &caption);

// Leaving a field, one way for every window: what a control shows is checked as
// the focus leaves it, and a field's own handling runs when the focus leaves it
// for another control of the same window (Tab, Enter, a click). Another window
// taking the focus (a message, a catalogue, the dialog closing) is no leaving.
namespace FieldFocus {
enum class Run {
    Always,      // whenever the area is left
    WhenChanged, // only when a text inside it is not what it was when the focus came in
};
// Runs `handler` when the focus leaves `area` (a control, or a frame with its
// boxes). With WhenChanged, passing through recomputes nothing.
void onLeave(QWidget *area, std::function<void()> handler, Run run = Run::WhenChanged);
// Runs `handler` when the focus comes into `area` from elsewhere in its window.
void onEnter(QWidget *area, std::function<void()> handler);
// Focus going to `w` (a Cancel button) leaves nothing yet: no check, no handler.
void leavesUnchecked(QWidget *w);
// As if the focus left the control that has it in `window` (a save by keyboard):
// its text is checked and written, and the WhenChanged handlers of the changed
// areas around it run. False when its text was refused.
bool leaveFocused(QWidget *window);
// Every checked input of `window`: the first whose text cannot be taken is refused. False then.
bool checkInputs(QWidget *window);
} // namespace FieldFocus
