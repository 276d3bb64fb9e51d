// Text fields made and changed by scripts, and edit text bound to a variable.

#include <gtest/gtest.h>

#include "swf/timeline/TextFieldState.h"
#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

TEST(TextField, CreatedFieldShowsItsTextAtItsPosition) {
    MovieInstance instance(MovieBuilder().build());
    const ObjectHandle field = instance.createTextField(instance.root(), "label", 3, 10, 20, 100, 30);
    ASSERT_TRUE(field);
    instance.textField(field)->text = "Hello";
    DrawList list = drawList(instance);
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& item = list.items[0];
    EXPECT_EQ(item.kind, DrawItem::Kind::EditText);
    EXPECT_EQ(item.editTextContent, "Hello");
    EXPECT_EQ(item.matrix, Matrix::translate(200, 400));
    EXPECT_EQ(item.editText->bounds, (Rect{0, 2000, 0, 600}));
    EXPECT_EQ(std::get<double>(*instance.property(field, Property::Width)), 100);
}

TEST(TextField, FormatAndFlagsMakeANewDefinitionEachTime) {
    MovieInstance instance(MovieBuilder().build());
    const ObjectHandle field = instance.createTextField(instance.root(), "t", 1, 0, 0, 50, 20);
    TextFieldState& state = *instance.textField(field);
    state.text = "a<b\nc";
    const auto before = state.definition;
    FieldTextFormat format;
    format.size = 20;
    format.color = 0x336699;
    format.bold = true;
    format.align = TextAlign::Center;
    format.leftMargin = 2;
    state.applyFormat(format);
    state.edit([](EditTextDefinition& d) { d.border = d.wordWrap = d.multiline = true; });
    EXPECT_NE(state.definition, before);  // a renderer holding the old one keeps it intact
    EXPECT_FALSE(before->border);
    const EditTextDefinition& d = *state.definition;
    EXPECT_EQ(d.fontHeight, 400);
    EXPECT_EQ(d.textColor, (Rgba{0x33, 0x66, 0x99, 255}));
    EXPECT_EQ(d.align, TextAlign::Center);
    EXPECT_EQ(d.leftMargin, 40);
    EXPECT_TRUE(d.border && d.wordWrap && d.multiline);
    // Bold has no flag in the definition: the plain text is drawn as markup.
    EXPECT_EQ(drawList(instance).items.at(0).editTextContent, "<p><b>a&lt;b</b></p><p><b>c</b></p>");
}

TEST(TextField, VariableBoundFieldShowsTheScriptValue) {
    auto built = std::const_pointer_cast<Movie>(MovieBuilder().editText(5, "initial").frames({frame({place(1, 5)})}).build());
    auto def = std::make_shared<EditTextDefinition>(*built->get<EditTextDefinition>(5));
    def->variableName = "score";
    built->dictionary[5] = std::shared_ptr<const EditTextDefinition>(def);
    MovieInstance instance(built);
    EXPECT_EQ(draw(instance), std::vector<std::string>{"E5:initial"});
    ObjectHandle asked;
    instance.setVariableSource([&](ObjectHandle clip, const std::string& name) -> std::optional<std::string> {
        asked = clip;
        if (name == "score") return "42";
        return std::nullopt;
    });
    EXPECT_EQ(draw(instance), std::vector<std::string>{"E5:42"});
    EXPECT_EQ(asked, instance.root());
}

}  // namespace
}  // namespace timelinetest
