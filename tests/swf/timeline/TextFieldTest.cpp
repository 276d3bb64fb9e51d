// Text fields made and changed by scripts, and edit text bound to a variable.

#include <gtest/gtest.h>

#include <functional>

#include "swf/timeline/TextFieldState.h"
#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

// Position and size are passed in pixels; they appear as 20 twips per pixel, so x 10 and y 20 give
// translate(200, 400) and a 100 by 30 box gives bounds of 2000 by 600, while the Width property
// reports pixels again.
TEST(TextField, CreatedFieldShowsItsTextAtItsPosition) {
    MovieInstance instance(MovieBuilder().build());
    const ObjectHandle field = instance.createTextField(instance.root(), "label", 3, 10, 20, 100, 30);
    ASSERT_TRUE(field);
    instance.textField(field)->setText(u"Hello");
    DrawList list = drawList(instance);
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& item = list.items[0];
    EXPECT_EQ(item.kind, DrawItem::Kind::EditText);
    EXPECT_EQ(shownText(item), "Hello");
    EXPECT_EQ(item.matrix, Matrix::translate(200, 400));
    EXPECT_EQ(item.editText->bounds, (Rect{0, 2000, 0, 600}));
    EXPECT_EQ(std::get<double>(*instance.property(field, Property::Width)), 100);
}

// definition and styled are shared pointers that each change replaces instead of altering, so any
// copy held from before keeps its old values.
TEST(TextField, FormatsAndFlagsMakeNewValuesEachTime) {
    MovieInstance instance(MovieBuilder().build());
    const ObjectHandle field = instance.createTextField(instance.root(), "t", 1, 0, 0, 50, 20);
    TextFieldState& state = *instance.textField(field);
    state.setText(u"a<b\nc");
    const auto definitionBefore = state.definition;
    const auto textBefore = state.styled;
    PartialTextFormat format;
    format.bold = true;
    format.align = TextAlign::Center;
    // Bold covers only index 0, but alignment is a paragraph setting, so it spreads to the whole
    // first paragraph up to the line break.
    state.applyFormat(0, 1, format);
    state.edit([](EditTextDefinition& d) { d.border = d.wordWrap = d.multiline = true; });
    // A renderer holding the old ones keeps them intact.
    EXPECT_NE(state.definition, definitionBefore);
    EXPECT_FALSE(definitionBefore->border);
    EXPECT_NE(state.styled, textBefore);
    EXPECT_FALSE(textBefore->runs().at(0).format.bold);
    EXPECT_TRUE(state.definition->border && state.definition->wordWrap && state.definition->multiline);
    // The draw item carries the styled text: bold on "a", centring on the whole first paragraph.
    const DrawItem item = drawList(instance).items.at(0);
    EXPECT_EQ(shownText(item), "a<b\nc");
    ASSERT_TRUE(item.textPicture && item.textPicture->source);
    const auto& runs = item.textPicture->source->runs();
    // Three runs result: "a" bold and centred, "<b" plus the break still centred but plain, and
    // "c" left-aligned in the second paragraph.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].length, 1u);
    EXPECT_TRUE(runs[0].format.bold);
    EXPECT_EQ(runs[0].format.paragraph.align, TextAlign::Center);
    EXPECT_EQ(runs[1].length, 3u);  // "<b" and the break
    EXPECT_FALSE(runs[1].format.bold);
    EXPECT_EQ(runs[1].format.paragraph.align, TextAlign::Center);
    EXPECT_EQ(runs[2].format.paragraph.align, TextAlign::Left);
}

TEST(TextField, EditsKeepTheFormatAroundThePlace) {
    // The state is used without a MovieInstance, so only its own definition and formats apply.
    TextFieldState state;
    state.definition = newTextFieldDefinition(100, 20);
    PartialTextFormat big;
    big.size = 400;
    // Size 400 is set only as the new-text format; the checks below show it reaching every case's
    // first character.
    state.setNewTextFormat(big);
    state.setText(u"ab\rcd");  // an empty field takes the new-text format
    PartialTextFormat bold;
    bold.bold = true;
    state.applyFormat(1, 2, bold);  // "b" bold
    // Each edit, then whether the given indices are bold afterwards ("1" bold, "0" not).
    struct Case {
        const char* name;
        std::function<void(TextFieldState&)> edit;
        std::u16string text;
        std::string bold;
    } cases[] = {
        {"TypedAfterABoldCharacter", [](auto& s) { s.setEditedText(u"abX\rcd"); }, u"abX\rcd", "011000"},
        {"TypedAfterAPlainOne", [](auto& s) { s.setEditedText(u"aXb\rcd"); }, u"aXb\rcd", "001000"},
        {"ReplacingTakesTheFirstReplacedFormat", [](auto& s) { s.replace(1, 4, u"XY"); }, u"aXYd", "0110"},
        {"AtAParagraphStartTheTextAfterRules", [](auto& s) { s.replace(3, 3, u"X"); }, u"ab\rXcd", "010000"},
        {"AssignedTextKeepsTheFirstFormat", [](auto& s) { s.setText(u"xyz"); }, u"xyz", "000"},
    };
    // Each case copies the base state, so edits never pile up; for example typing X after the bold
    // b gives "abX\rcd" with indices 1 and 2 bold, "011000".
    for (const Case& c : cases) {
        TextFieldState s = state;
        c.edit(s);
        EXPECT_EQ(s.text16(), c.text) << c.name;
        std::string boldness;
        for (uint32_t i = 0; i < s.styledText().length(); ++i)
            boldness += s.styledText().formatAt(i, {}).bold ? '1' : '0';
        EXPECT_EQ(boldness, c.bold) << c.name;
        EXPECT_EQ(s.styledText().formatAt(0, {}).size, 400) << c.name;
    }
}

// A picture stamp and pointer change together and only on a layout change, so moving the field
// keeps the picture, and a view object that is new but equal in value counts as no change.
TEST(TextField, PictureIsLaidOutAgainOnlyWhenTextFormatBoxOrViewChange) {
    MovieInstance instance(MovieBuilder().build());
    const ObjectHandle handle = instance.createTextField(instance.root(), "t", 1, 0, 0, 50, 20);
    TextFieldState& field = *instance.textField(handle);
    field.setText(u"abc");
    auto picture = [&] { return drawList(instance).items.at(0).textPicture; };
    std::shared_ptr<const TextPicture> last = picture();
    ASSERT_TRUE(last);
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool newPicture;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"moved", [&] { instance.setProperty(handle, Property::X, 30.0); }, false},
        {"text", [&] { field.setText(u"abd"); }, true},
        {"format", [&] { PartialTextFormat f; f.bold = true; field.applyFormat(0, 1, f); }, true},
        {"box", [&] { field.edit([](EditTextDefinition& d) { d.bounds.xMax += 20; }); }, true},
        {"caret", [&] { field.view = std::make_shared<const EditTextView>(EditTextView{0, 0, 1, 0, 0}); }, true},
        {"same view again", [&] { field.view = std::make_shared<const EditTextView>(EditTextView{0, 0, 1, 0, 0}); }, false},
        {"selection", [&] { field.view = std::make_shared<const EditTextView>(EditTextView{0, 0, 1, 0, 2}); }, true},
        {"scroll", [&] { field.view = std::make_shared<const EditTextView>(EditTextView{0, 1, 1, 0, 2}); }, true},
    };
    // last moves forward each case, so every change is compared with the state just before it, not
    // with the first picture.
    for (const Case& c : cases) {
        c.apply();
        const std::shared_ptr<const TextPicture> now = picture();
        ASSERT_TRUE(now) << c.change;
        EXPECT_EQ(now != last, c.newPicture) << c.change;
        EXPECT_EQ(now->stamp != last->stamp, c.newPicture) << c.change;
        last = now;
    }
}

// Text 1 and edit text 2 are each placed twice; instances of one definition showing the same text
// get the same picture pointer.
TEST(TextField, InstancesShowingTheSameTextShareOnePicture) {
    auto movie = MovieBuilder().text(1).editText(2, "same").frames({frame({place(1, 1), place(2, 1), place(3, 2),
                                                                            place(4, 2)})})
                     .build();
    MovieInstance instance(movie);
    const DrawList list = drawList(instance);
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0].textPicture, list.items[1].textPicture);
    EXPECT_EQ(list.items[2].textPicture, list.items[3].textPicture);
    // A field a script changes lays out its own; its twin keeps the shared one.
    const ObjectHandle third = instance.children(instance.root()).at(2);
    instance.textField(third)->setText(u"other");
    const DrawList after = drawList(instance);
    EXPECT_NE(after.items[2].textPicture, after.items[3].textPicture);
    EXPECT_EQ(after.items[3].textPicture, list.items[3].textPicture);
    EXPECT_EQ(shownText(after.items[2]), "other");
    EXPECT_EQ(shownText(after.items[3]), "same");
}

TEST(TextField, VariableBoundFieldShowsTheScriptValue) {
    // The built Movie is made editable so the edit text definition can be copied, given a variable
    // name and put back under id 5.
    auto built = std::const_pointer_cast<Movie>(MovieBuilder().editText(5, "initial").frames({frame({place(1, 5)})}).build());
    auto def = std::make_shared<EditTextDefinition>(*built->get<EditTextDefinition>(5));
    def->variableName = "score";
    built->dictionary[5] = std::shared_ptr<const EditTextDefinition>(def);
    MovieInstance instance(built);
    // Until a variable source is set, the field shows its initial text.
    EXPECT_EQ(draw(instance), std::vector<std::string>{"E5:initial"});
    ObjectHandle asked;
    // The source is called with the clip that holds the field and the variable name; returning
    // nullopt for other names leaves them unresolved.
    instance.setVariableSource([&](ObjectHandle clip, const std::string& name) -> std::optional<std::string> {
        asked = clip;
        if (name == "score") return "42";
        return std::nullopt;
    });
    EXPECT_EQ(draw(instance), std::vector<std::string>{"E5:42"});
    EXPECT_EQ(asked, instance.root());
    // The same value shows the same picture; a new one lays the field out again.
    const auto before = drawList(instance).items.at(0).textPicture;
    EXPECT_EQ(drawList(instance).items.at(0).textPicture, before);
    instance.setVariableSource([](ObjectHandle, const std::string&) -> std::optional<std::string> { return "43"; });
    EXPECT_NE(drawList(instance).items.at(0).textPicture, before);
    EXPECT_EQ(draw(instance), std::vector<std::string>{"E5:43"});
}

}  // namespace
}  // namespace timelinetest
