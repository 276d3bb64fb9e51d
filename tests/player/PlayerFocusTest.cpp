// Forms in a movie on the real player component: input fields take typed
// text (Latin, Cyrillic, an input method's), Backspace, maxChars, restrict,
// paste; a password shows asterisks; Tab and Shift+Tab visit the focusable
// objects; a focused clip gets the yellow rectangle and Enter presses it;
// scripts use Selection.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "player/PlayerWidget.h"
#include "swf/playback/KeyboardFocus.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

namespace {

using player::PlayerWidget;
using namespace swftest;
using Lines = std::vector<std::string>;

// An input field of 20 px system-font text with a border, `x, y, w, h` in pixels.
swf::EditTextDefinition inputField(uint16_t id, int x, int y, int w, int h) {
    // Bounds are in twips, 20 per pixel, ordered x min, x max, y min, y max: inputField(1, 20, 20,
    // 300, 30) gives {400, 6400, 400, 1000}.
    swf::EditTextDefinition e;
    e.id = id;
    e.bounds = {x * 20, (x + w) * 20, y * 20, (y + h) * 20};
    e.hasTextColor = true;
    e.textColor = {0, 0, 0, 255};
    // 400 twips is the 20 px font height.
    e.fontHeight = 400;
    e.border = true;
    return e;
}

// Placed by PlaceObject2 with a name, so scripts can reach the instance as a variable of that
// name.
Tag place(uint16_t id, uint16_t depth, const std::string& name, swf::Matrix m = {}) {
    Place p;
    p.depth = depth;
    p.characterId = id;
    p.name = name;
    p.matrix = m;
    return placeObject2(p);
}

// `field.onChanged = function () { trace(<traced>); }`
Actions traceOnChange(const std::string& field, const std::string& traced) {
    // `traced` is looked up as a variable, so a path such as "secret.text" traces a field's text.
    Actions body;
    body.getVar(traced).op(Actions::Trace);
    Actions a;
    a.getVar(field).push("onChanged").function("", {}, body).op(Actions::SetMember);
    return a;
}

// `field.onSetFocus = function () { trace("<field>"); }` for each field.
Actions traceOnFocus(std::initializer_list<std::string> fields) {
    Actions a;
    for (const std::string& f : fields) {
        Actions body;
        body.trace(f);
        a.getVar(f).push("onSetFocus").function("", {}, body).op(Actions::SetMember);
    }
    return a;
}

// Wraps a real PlayerWidget whose scripts' trace output goes to `lines`.
class PlayerFocusTest : public ::testing::Test {
protected:
    // Writes the movie to a file and loads it through putMovie. Traces made while loading are
    // cleared at the end, so later lines come only from the test's input.
    void load(MovieBuilder& movie) {
        const Bytes bytes = movie.build();
        QString path = dir.filePath(QStringLiteral("form.swf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();
        widget.moviePlayer().setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        widget.resize(400, 300);  // the stage at one pixel per pixel
        widget.putMovie(path);
        ASSERT_TRUE(widget.moviePlayer().hasMovie());
        lines.clear();
    }
    static MovieBuilder stage() {
        MovieBuilder m;
        // 400 x 300 matches the widget size set in load(), keeping view pixels equal to stage
        // pixels.
        m.version(8).stageSizePixels(400, 300).frameRate(12);
        return m;
    }

    void click(QPoint p) { QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, p); }
    void type(const QString& text) { QTest::keyClicks(&widget, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&widget, k, mods); }
    // A key of a Russian layout: Qt names it by its letter, the X11 key code says where it is.
    void russianKey(QChar letter, quint32 scanCode) {
        // The key code is the upper-case letter and the text the lower-case one. Press and release
        // are both sent, so the player sees a whole keystroke.
        QKeyEvent press(QEvent::KeyPress, letter.toUpper().unicode(), Qt::NoModifier, scanCode, 0, 0, QString(letter));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, letter.toUpper().unicode(), Qt::NoModifier, scanCode, 0, 0, QString(letter));
        QApplication::sendEvent(&widget, &release);
    }
    void commit(const QString& text) {
        // A commit with no preedit text, as an input method sends when it delivers finished text.
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(&widget, &e);
    }
    QImage frame() {
        QImage image(400, 300, QImage::Format_RGB32);
        widget.moviePlayer().render(image);
        return image;
    }
    // The newest trace line, or empty when nothing has been traced.
    std::string last() const { return lines.empty() ? std::string() : lines.back(); }

    QTemporaryDir dir;
    PlayerWidget widget;
    Lines lines;
};

TEST_F(PlayerFocusTest, TypingFillsTheBoundVariableInEveryAlphabet) {
    swf::EditTextDefinition f = inputField(1, 20, 20, 300, 30);
    f.variableName = "answer";
    MovieBuilder m = stage();
    m.add(defineEditText(f)).add(place(1, 1, "name"));
    m.add(doAction(traceOnChange("name", "answer").bytes())).add(showFrame());
    load(m);

    // (100, 35) is inside the field, which spans x 20..320, y 20..50.
    click({100, 35});
    ASSERT_TRUE(widget.moviePlayer().keyboardFocus()->focus());
    // Each keystroke fires onChanged, so the last line holds the whole value so far.
    type(QStringLiteral("Hi "));
    EXPECT_EQ(last(), "Hi ");
    russianKey(u'м', 55);  // the V key
    russianKey(u'и', 56);  // the B key
    // Two keystrokes and one commit add "мир!".
    commit(QStringLiteral("р!"));  // an input method's result
    EXPECT_EQ(last(), "Hi мир!");
    key(Qt::Key_Backspace);
    EXPECT_EQ(last(), "Hi мир");
    // Home puts the caret before "H", so Delete removes it: "Hi мир" becomes "i мир".
    key(Qt::Key_Home);
    key(Qt::Key_Delete);
    EXPECT_EQ(last(), "i мир");
    // Typing went to the field, and Key still saw the keys.
    EXPECT_EQ(widget.moviePlayer().input().lastKeyCode(), swf::key::Delete);
}

TEST_F(PlayerFocusTest, KeysTypedIntoAFieldStillReachKeyListeners) {
    swf::EditTextDefinition f = inputField(1, 20, 20, 300, 30);
    f.variableName = "v";
    MovieBuilder m = stage();
    m.add(defineEditText(f)).add(place(1, 1, "field"));
    // o = new Object(); o.onKeyDown = function () { trace(Key.getCode()); }; Key.addListener(o);
    Actions listener;
    listener.method("Key", "getCode", 0).op(Actions::Trace);
    Actions a = traceOnChange("field", "v");
    a.push("o").push(0).push("Object").op(Actions::NewObject).op(Actions::SetVariable);
    a.getVar("o").push("onKeyDown").function("", {}, listener).op(Actions::SetMember);
    a.getVar("o").method("Key", "addListener", 1).op(Actions::Pop);
    m.add(doAction(a.bytes())).add(showFrame());
    load(m);

    // Code 65 reaches the listener, while no field has focus, so onChanged stays silent.
    key(Qt::Key_A);  // no focus yet: only the listener hears it
    click({100, 35});
    type(QStringLiteral("b"));
    // For the typed "b", onChanged ("b") is heard before the listener ("66").
    EXPECT_EQ(lines, (Lines{"65", "b", "66"}));
}

TEST_F(PlayerFocusTest, EditingShortcutsBelongToAFocusedFieldOnly) {
    MovieBuilder m = stage();
    m.add(defineEditText(inputField(1, 20, 20, 300, 30))).add(place(1, 1, "field")).add(showFrame());
    load(m);
    auto claimed = [&](Qt::Key k) {
        // The event starts ignored, so it can only end accepted if the widget claims the shortcut
        // for the field.
        QKeyEvent override(QEvent::ShortcutOverride, k, Qt::ControlModifier);
        override.ignore();
        QApplication::sendEvent(&widget, &override);
        return override.isAccepted();
    };
    EXPECT_FALSE(claimed(Qt::Key_A)) << "no field focused: the window's shortcut";
    click({100, 35});
    // With a field focused, select all, copy, cut and paste are kept for it; other Control keys
    // still go to the window.
    for (Qt::Key k : {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_V}) EXPECT_TRUE(claimed(k)) << k;
    for (Qt::Key k : {Qt::Key_O, Qt::Key_Q, Qt::Key_P}) EXPECT_FALSE(claimed(k)) << k;
}

TEST_F(PlayerFocusTest, MaxCharsAndRestrictFilterWhatIsTyped) {
    swf::EditTextDefinition f = inputField(1, 20, 20, 300, 30);
    f.variableName = "code";
    f.hasMaxLength = true;
    f.maxLength = 4;
    MovieBuilder m = stage();
    m.add(defineEditText(f)).add(place(1, 1, "pin"));
    Actions a = traceOnChange("pin", "code");
    a.setMember("pin", "restrict", "0-9");
    m.add(doAction(a.bytes())).add(showFrame());
    load(m);

    click({100, 35});
    type(QStringLiteral("a1b2-3x45"));
    // Of "a1b2-3x45" only the digits pass the restrict, and maxChars refuses the 5 after "1234".
    EXPECT_EQ(last(), "1234");
    // Four accepted characters give four onChanged traces.
    EXPECT_EQ(lines.size(), 4u);  // refused characters change nothing
}

TEST_F(PlayerFocusTest, PasswordShowsAsterisksAndPasteWorks) {
    // Three fields of the same size: a password typed into, "***" and "abc" as plain text.
    swf::EditTextDefinition secret = inputField(1, 20, 20, 200, 30);
    secret.password = true;
    swf::EditTextDefinition stars = inputField(2, 20, 80, 200, 30);
    stars.hasText = true;
    stars.initialText = "***";
    swf::EditTextDefinition plain = inputField(3, 20, 140, 200, 30);
    plain.hasText = true;
    plain.initialText = "abc";
    MovieBuilder m = stage();
    m.add(defineEditText(secret)).add(defineEditText(stars)).add(defineEditText(plain));
    m.add(place(1, 1, "secret")).add(place(2, 2, "stars")).add(place(3, 3, "plain"));
    m.add(doAction(traceOnChange("secret", "secret.text").bytes())).add(showFrame());
    load(m);

    click({100, 35});
    // Ctrl+V inserts the clipboard's "ab" at the caret, and the typed "c" follows it.
    QGuiApplication::clipboard()->setText(QStringLiteral("ab"));
    key(Qt::Key_V, Qt::ControlModifier);
    type(QStringLiteral("c"));
    EXPECT_EQ(last(), "abc");
    // Taking the focus away keeps a caret out of the picture, so the three field areas can be
    // compared pixel for pixel.
    click({380, 280});  // away from every field: no caret drawn
    EXPECT_FALSE(widget.moviePlayer().keyboardFocus()->focus());

    const QImage image = frame();
    const QImage typed = image.copy(20, 20, 200, 30);
    // In these equal 200 x 30 px regions, the password "abc" must look like the plain "***" and
    // unlike the plain "abc".
    EXPECT_EQ(typed, image.copy(20, 80, 200, 30)) << "the password is drawn as asterisks";
    EXPECT_NE(typed, image.copy(20, 140, 200, 30));
    // A password is never copied out.
    click({100, 35});
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
}

TEST_F(PlayerFocusTest, TabVisitsFieldsInAutomaticAndTabIndexOrder) {
    // Automatic order: top to bottom, then left to right: c, b, a.
    MovieBuilder m = stage();
    // a is at (20, 200), b at (200, 20) and c at (20, 20), so the automatic order is c, b, a.
    m.add(defineEditText(inputField(1, 20, 200, 100, 30)))
        .add(defineEditText(inputField(2, 200, 20, 100, 30)))
        .add(defineEditText(inputField(3, 20, 20, 100, 30)));
    m.add(place(1, 1, "a")).add(place(2, 2, "b")).add(place(3, 3, "c"));
    m.add(doAction(traceOnFocus({"a", "b", "c"}).bytes())).add(showFrame());
    load(m);

    // The fourth Tab wraps round to c, and Shift+Tab then steps back past the start to a.
    for (int i = 0; i < 4; ++i) key(Qt::Key_Tab);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(lines, (Lines{"c", "b", "a", "c", "a"}));

    // With tabIndex set by a script, that order rules.
    MovieBuilder indexed = stage();
    indexed.add(defineEditText(inputField(1, 20, 200, 100, 30)))
        .add(defineEditText(inputField(2, 200, 20, 100, 30)))
        .add(defineEditText(inputField(3, 20, 20, 100, 30)));
    indexed.add(place(1, 1, "a")).add(place(2, 2, "b")).add(place(3, 3, "c"));
    Actions a = traceOnFocus({"a", "b", "c"});
    // tabIndex 1, 2, 3 falls on a, c, b, overriding the order by position.
    a.setMember("a", "tabIndex", 1).setMember("b", "tabIndex", 3).setMember("c", "tabIndex", 2);
    indexed.add(doAction(a.bytes())).add(showFrame());
    // load() clears the lines, so only the second movie's focus visits are checked.
    load(indexed);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Tab);
    EXPECT_EQ(lines, (Lines{"a", "c", "b"}));
}

TEST_F(PlayerFocusTest, AFocusedClipGetsTheYellowRectangleAndEnterPressesIt) {
    // A grey 60 x 40 px square in a clip at (200, 150) with button handlers.
    ShapeBuilder s;
    // 1200 x 800 twips is 60 x 40 px. The clip's translate (4000, 3000) puts it at (200, 150) px,
    // so the square covers x 200..260, y 150..190.
    s.setStyles(0, s.addFill(solidFill({128, 128, 128, 255})), 0);
    s.rect(0, 0, 1200, 800);
    auto movie = [&](bool focusRect) {
        MovieBuilder m = stage();
        m.add(defineShape(2, 1, {0, 1200, 0, 800}, s));
        m.add(defineSprite(3, {placeObject(2, 1), showFrame()}));
        m.add(place(3, 1, "btn", swf::Matrix::translate(4000, 3000)));
        Actions body;
        body.trace("released");
        Actions a;
        a.getVar("btn").push("onRelease").function("", {}, body).op(Actions::SetMember);
        // Setting _focusrect to false on _root turns the rectangle off.
        if (!focusRect) a.setMember("_root", "_focusrect", false);
        m.add(doAction(a.bytes())).add(showFrame());
        return m;
    };
    // Accepts any strongly red and green, weakly blue pixel rather than one exact colour.
    auto yellow = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80; };

    MovieBuilder shown = movie(true);
    load(shown);
    // Before any Tab nothing has focus, so the top edge shows no rectangle.
    EXPECT_FALSE(yellow(frame().pixel(230, 150)));
    key(Qt::Key_Tab);
    const QImage focused = frame();
    // The points lie on the square's outline: top edge y 150, left edge x 200, corner (260, 190).
    // (230, 170) is inside.
    EXPECT_TRUE(yellow(focused.pixel(230, 150))) << "top edge";
    EXPECT_TRUE(yellow(focused.pixel(200, 170))) << "left edge";
    EXPECT_TRUE(yellow(focused.pixel(260, 190))) << "bottom right corner";
    EXPECT_FALSE(yellow(focused.pixel(230, 170))) << "inside";
    // Enter on the focused clip runs its onRelease.
    key(Qt::Key_Return);
    EXPECT_EQ(lines, Lines{"released"});

    MovieBuilder hidden = movie(false);
    load(hidden);
    key(Qt::Key_Tab);
    EXPECT_FALSE(yellow(frame().pixel(230, 150)));
}

TEST_F(PlayerFocusTest, ScriptsMoveTheFocusAndTheSelection) {
    MovieBuilder m = stage();
    m.add(defineEditText(inputField(1, 20, 20, 300, 30))).add(place(1, 1, "f"));
    // Selection.setFocus("f"); f.text = "hello"; Selection.setSelection(1, 3);
    // trace(Selection.getFocus()); trace(begin); trace(end); trace(caret)
    Actions a;
    a.push("f").method("Selection", "setFocus", 1).op(Actions::Pop);
    a.setMember("f", "text", "hello");
    // Arguments are pushed last first, making setSelection(1, 3) with count 2.
    a.push(3).push(1).method("Selection", "setSelection", 2).op(Actions::Pop);
    a.method("Selection", "getFocus", 0).op(Actions::Trace);
    for (const char* getter : {"getBeginIndex", "getEndIndex", "getCaretIndex"})
        a.method("Selection", getter, 0).op(Actions::Trace);
    m.add(doAction(a.bytes())).add(showFrame());
    // load() is not used because it clears the lines after putMovie, and this script traces while
    // putMovie loads the first frame; the sink is set first to catch them.
    widget.moviePlayer().setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
    const Bytes bytes = m.build();
    QString path = dir.filePath(QStringLiteral("selection.swf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    widget.putMovie(path);
    // getFocus gives the field's full path, with begin 1 and end 3. The caret sits at the end of
    // the selection.
    EXPECT_EQ(lines, (Lines{"_level0.f", "1", "3", "3"}));

    // Typing replaces the selection the script made.
    lines.clear();
    // In "hello", "el" (1..3) is selected, so typing "E" makes "hElo" and leaves the caret after
    // "E" at 2.
    type(QStringLiteral("E"));
    EXPECT_EQ(widget.moviePlayer().keyboardFocus()->caretIndex(), 2);
}

// A press in a field and a drag select from where it was pressed to the
// pointer; after the release the pointer moves freely.
TEST_F(PlayerFocusTest, DraggingThePointerSelectsText) {
    MovieBuilder m = stage();
    m.add(defineEditText(inputField(1, 20, 20, 300, 30))).add(place(1, 1, "f"));
    Actions a;
    a.setMember("f", "text", "hello world");
    m.add(doAction(a.bytes())).add(showFrame());
    load(m);
    swf::MoviePlayer& player = widget.moviePlayer();
    // MoviePlayer is driven directly, in twips. 23 px is just inside the field's left edge at 20
    // px, and 315 px is near its right edge at 320.
    player.mouseMove({23 * 20, 35 * 20});
    player.mouseDown();
    player.mouseMove({315 * 20, 35 * 20});
    player.mouseUp();
    player.mouseMove({100 * 20, 35 * 20});
    ASSERT_NE(player.keyboardFocus(), nullptr);
    EXPECT_EQ(player.keyboardFocus()->beginIndex(), 0);
    // All 11 characters of "hello world" are selected, and the move after mouseUp leaves the
    // selection unchanged.
    EXPECT_EQ(player.keyboardFocus()->endIndex(), 11);
}

}  // namespace
