// Item, header and rule statements, checked field by field in the compiled image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/description/packed_field.h"
#include "tests/support/desc_fixture.h"

namespace {
using desctest::Compile;
using desctest::Compiled;

// Follows the next links from valueData and returns the option values in list order; an item with
// null value data gives an empty vector. It suits only items whose value data is an option list,
// since Boolean, Numeric and String items keep other records behind the same pointer.
std::vector<uint64_t> OptionValues(const DescItemNode* node) {
    std::vector<uint64_t> values;
    for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o; o = o->next)
        values.push_back(o->value);
    return values;
}

// Turns a null text into "(null)", so a missing command shows up as a failed comparison; building
// a std::string from a null pointer would be undefined.
std::string Str(const char* text) {
    return text ? text : "(null)";
}

TEST(DescStatements, PickOneOptionsDefaultsAndCommands) {
    Compiled c;
    // The first block repeats A4, names an option no symbol stands for and puts extra words after
    // the default. The second gives its options in one IDList and takes a default from another
    // key's names.
    Compile("*OpenUI *KMD_Paper: PickOne\n"
            "*KMD_Paper A4: \"<1B>A4\"\n"
            "*KMD_Paper Letter: \"LT\"\n"
            "*KMD_Paper A4: \"again\"\n"
            "*KMD_Paper Unknown: \"x\"\n"
            "*DefaultKMD_Paper: Letter trailing words\n"
            "*OptionCommand: { \"begin\" \"end\" }\n"
            "*CloseUI\n"
            "*OpenUI *KMD_Tray: PickOne\n"
            "*KMD_Tray: IDList{ Tray1 {Tray2 \"T2\"} }\n"
            "*DefaultKMD_Tray: A4\n"
            "*CloseUI\n",
            &c);
    ASSERT_TRUE(c.parsed);
    // The repeated option, the unknown one and the unusable default are passed over without
    // counting as rejected statements.
    EXPECT_EQ(c.rejected, 0u);
    const DescriptionImage* img = c.Image();
    const DescItemNode* paper = DescImageSlot(img, 8);
    ASSERT_NE(paper, nullptr);
    // A key has two numbers: KMD_Paper is symbol 100 and id 8. Image slots are looked up by the
    // id, while the variant field of an Identity item holds the symbol.
    EXPECT_EQ(Field(paper->keySymbol), 100);
    EXPECT_EQ(Field(paper->keyId), 8);
    EXPECT_EQ(Field(paper->uiType), DESC_UI_PICKONE);
    EXPECT_EQ(OptionValues(paper), (std::vector<uint64_t>{41, 48})); // A4 once, unknown dropped
    // The default is a zero-based index into the option list, not an option value: Letter has
    // value 48 but index 1. The words after it are ignored.
    EXPECT_EQ(Field(paper->defaultValue), 1);                        // Letter is the second
    auto* first = static_cast<const DescOptionNode*>(paper->valueData);
    // The literal is in two parts because a hex escape swallows every hex digit after it, so A4
    // would otherwise become part of the escape. The <1B> of the description is stored as the
    // single byte 0x1B.
    EXPECT_EQ(Str(first->command), "\x1b"
                                   "A4");
    ASSERT_NE(Field(paper->commands), nullptr);
    EXPECT_EQ(Str(paper->commands->first), "begin");
    EXPECT_EQ(Str(paper->commands->second), "end");

    const DescItemNode* tray = DescImageSlot(img, 13);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(OptionValues(tray), (std::vector<uint64_t>{60, 61}));
    auto* t1 = static_cast<const DescOptionNode*>(tray->valueData);
    // A bare name in an IDList makes an option without a command; only the braced form, as for
    // Tray2, carries one.
    EXPECT_EQ(Field(t1->command), nullptr);
    EXPECT_EQ(Str(t1->next->command), "T2");
    EXPECT_EQ(Field(tray->defaultValue), 0); // a default that names no option of the list
    // Plain definitions are linked in file order, with img->items at the first.
    EXPECT_EQ(Field(img->items), paper);
    EXPECT_EQ(Field(paper->next), tray);
}

TEST(DescStatements, VariantsAndIdentityShareTheirBase) {
    Compiled c;
    Compile("*OpenUI *KMD_Paper: PickOne\n"
            "*KMD_Paper A4: \"a\"\n*KMD_Paper Letter: \"l\"\n"
            "*DefaultKMD_Paper: Letter\n"
            "*OptionCommand: { \"base\" }\n"
            "*CloseUI\n"
            "*OpenUI *KMD_Paper 2: PickOne\n" // shares the pair of its base
            "*CloseUI\n"
            "*OpenUI *KMD_Paper 3: PickOne\n"
            "*OptionCommand: { \"own\" \"pair\" }\n"
            "*DefaultKMD_Paper: A4\n"
            "*CloseUI\n"
            "*OpenUI *KMD_Mirror: Identity *KMD_Paper\n"
            "*OpenUI *KMD_Tray: PickOne\n" // refused while a block is open
            "*CloseUI\n",
            &c);
    ASSERT_TRUE(c.parsed);
    // Only the KMD_Tray line inside the open KMD_Mirror block is rejected. The *CloseUI after it
    // closes the Mirror block, so it is accepted.
    EXPECT_EQ(c.rejected, 1u);
    const DescriptionImage* img = c.Image();
    std::vector<const DescItemNode*> list;
    for (const DescItemNode* n = img->items; n; n = n->next)
        list.push_back(n);
    // Variant and Identity nodes first, in reverse file order, then the plain definition.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->keySymbol, 110); // the Identity item
    // The variant field has two meanings: for an Identity item it is the symbol of the mirrored
    // key, here 100 for KMD_Paper; for a numbered variant it is the number after the key name. The
    // Identity bit in uiType tells them apart.
    EXPECT_EQ(list[0]->variant, 100);
    // An Identity item adds the type of the item it mirrors to its own flag.
    EXPECT_EQ(list[0]->uiType, DESC_UI_IDENTITY | DESC_UI_PICKONE);
    EXPECT_EQ(list[1]->variant, 3);
    EXPECT_EQ(list[2]->variant, 2);
    EXPECT_EQ(list[3]->variant, 0);
    EXPECT_EQ(DescImageSlot(img, 13), nullptr);
    const DescItemNode* base = list[3];
    EXPECT_EQ(DescImageSlot(img, 8), base); // a variant never takes a filled slot
    EXPECT_EQ(DescImageSlot(img, 61), list[0]);
    // One option list for the base, its variants and the Identity item.
    EXPECT_EQ(list[1]->valueData, base->valueData);
    // Pointers are compared, not contents: the list is shared, so a separate copy with equal
    // options would fail here.
    EXPECT_EQ(list[2]->valueData, base->valueData);
    EXPECT_EQ(list[0]->valueData, base->valueData);
    // Options are shared but the default belongs to each item: variant 3 choosing A4 leaves the
    // base at Letter, index 1.
    EXPECT_EQ(Field(base->defaultValue), 1);
    EXPECT_EQ(list[2]->defaultValue, 1); // copied index kept
    EXPECT_EQ(list[1]->defaultValue, 0); // A4
    // Variant 2 has no *OptionCommand and keeps the pair of its base; variant 3 gives its own,
    // which must not reach the base.
    EXPECT_EQ(Str(list[2]->commands->first), "base");
    EXPECT_EQ(Str(list[1]->commands->first), "own");
    EXPECT_EQ(Str(list[1]->commands->second), "pair");
    EXPECT_EQ(Str(base->commands->first), "base");
}

// An Identity item may mirror an Identity item defined before it: it takes the option list of
// the plain definition the chain ends at, and keeps the key it mirrors.
TEST(DescStatements, AnIdentityOfAnIdentityTakesThePlainOptions) {
    Compiled c;
    Compile("*OpenUI *KMD_Paper: PickOne\n*KMD_Paper: IDList{ A4 Letter }\n"
            "*DefaultKMD_Paper: Letter\n*CloseUI\n"
            "*OpenUI *KMD_Mirror: Identity *KMD_Paper\n*CloseUI\n"
            "*OpenUI *KMD_Font: Identity *KMD_Mirror\n*CloseUI\n",
            &c);
    ASSERT_TRUE(c.parsed);
    // The image check has to accept several items pointing at one option list.
    EXPECT_EQ(DescCheckImage(c.bytes.data(), c.bytes.size()), 1);
    const DescriptionImage* img = c.Image();
    const DescItemNode* font = DescImageSlot(img, 60);
    const DescItemNode* mirrored = DescImageSlot(img, 61);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(mirrored, nullptr);
    // Only the direct link is recorded: KMD_Font names KMD_Mirror, symbol 110, although its
    // options come from KMD_Paper at the end of the chain.
    EXPECT_EQ(Field(font->variant), 110); // the key it edits
    EXPECT_EQ(Field(mirrored->variant), 100);
    EXPECT_EQ(OptionValues(mirrored), (std::vector<uint64_t>{41, 48}));
    EXPECT_EQ(OptionValues(font), (std::vector<uint64_t>{41, 48}));
    // Neither Identity block sets a default, so Letter's index 1 comes down the chain along with
    // the options.
    EXPECT_EQ(Field(font->defaultValue), 1);
}

// A variant copied from an Identity item takes the value data of its key's plain definition
// only when that definition has the variant's own type: Boolean data is no option list.
TEST(DescStatements, VariantTakesOnlyValueDataOfItsOwnType) {
    Compiled c;
    // The order of the blocks matters: variant 2 is copied while KMD_Mirror exists only as an
    // Identity item, and the plain Boolean definition of the same key follows later.
    Compile("*OpenUI *KMD_Paper: PickOne\n*KMD_Paper A4: \"a\"\n*CloseUI\n"
            "*OpenUI *KMD_Mirror: Identity *KMD_Paper\n*CloseUI\n"
            "*OpenUI *KMD_Mirror 2: PickOne\n*CloseUI\n"
            "*OpenUI *KMD_Mirror: Boolean\n*DefaultKMD_Mirror: True\n*CloseUI\n",
            &c);
    ASSERT_TRUE(c.parsed);
    EXPECT_EQ(DescCheckImage(c.bytes.data(), c.bytes.size()), 1);
    const DescriptionImage* img = c.Image();
    const DescItemNode* variant = img->items;
    // The head of the list is the variant because variants and Identity items are linked in
    // reverse file order; the reads through next below depend on it.
    ASSERT_EQ(Field(variant->variant), 2);
    EXPECT_EQ(Field(variant->uiType), DESC_UI_IDENTITY | DESC_UI_PICKONE);
    // Null is the required result: the variant still has a PickOne type, so a reader would walk a
    // Boolean record as if it were option nodes.
    EXPECT_EQ(Field(variant->valueData), nullptr);
    const DescItemNode* identity = variant->next;
    EXPECT_EQ(Field(identity->valueData), DescImageSlot(img, 8)->valueData);
    // Slot 61 now gives the plain definition, although the Identity item with the same key came
    // first in the file.
    const DescItemNode* plain = DescImageSlot(img, 61);
    ASSERT_EQ(Field(plain->uiType), DESC_UI_BOOLEAN);
    EXPECT_EQ(static_cast<const BooleanItemValue*>(plain->valueData)->defaultValue, 1);
}

// A variant keeps the command pair it copied when its base later gets a new one.
TEST(DescStatements, VariantKeepsACopiedPairReplacedInItsBase) {
    Compiled c;
    Compile("*OpenUI *KMD_Paper: PickOne\n*OptionCommand: { \"one\" }\n*CloseUI\n"
            "*OpenUI *KMD_Paper 2: PickOne\n*CloseUI\n"
            "*OpenUI *KMD_Paper: PickOne\n*OptionCommand: { \"two\" }\n*CloseUI\n",
            &c);
    ASSERT_TRUE(c.parsed);
    const DescItemNode* variant = c.Image()->items;
    // Makes sure the head is the variant, so that variant->next below is the plain item.
    ASSERT_EQ(Field(variant->variant), 2);
    EXPECT_EQ(Str(variant->commands->first), "one");
    EXPECT_EQ(Str(variant->next->commands->first), "two");
}

TEST(DescStatements, ValueRecordsOfEachType) {
    Compiled c;
    Compile("*OpenUI *KMD_Flag: Boolean\n"
            "*KMD_Flag True: \"on\"\n*KMD_Flag False: \"off\"\n*DefaultKMD_Flag: True\n"
            "*CloseUI\n"
            "*OpenUI *KMD_Num: Numeric\n"
            "*NumericValue: 7 \"1 50 10 99 5 6 -7 8\"\n"
            "*CloseUI\n"
            "*OpenUI *KMD_Text: String\n"
            "*StringValue: 32 ASCII | Password\n"
            "*DefaultKMD_Text: TextDefault\n"
            "*CloseUI\n"
            "*OpenUI *KMD_Copies: String\n"
            "*StringValue: 8\n"
            "*CloseUI\n",
            &c);
    ASSERT_TRUE(c.parsed);
    EXPECT_EQ(c.rejected, 0u);
    const DescriptionImage* img = c.Image();

    // Each item type has its own record behind valueData, so the cast must match the type the
    // block was opened with. For a Boolean the default is the truth value itself, 1 for True.
    auto* flag = static_cast<const BooleanItemValue*>(DescImageSlot(img, 30)->valueData);
    EXPECT_EQ(Field(flag->defaultValue), 1);
    EXPECT_EQ(Str(flag->textTrue), "on");
    EXPECT_EQ(Str(flag->textFalse), "off");

    auto* num = static_cast<const NumericItemValue*>(DescImageSlot(img, 50)->valueData);
    // The number before the quotes goes to leading. The quoted ones fill first, defaultValue,
    // minimum and maximum, and the remaining four go to more in order; -7 shows that they are
    // signed.
    EXPECT_EQ(Field(num->leading), 7);
    EXPECT_EQ(Field(num->first), 1);
    EXPECT_EQ(Field(num->defaultValue), 50);
    EXPECT_EQ(Field(num->minimum), 10);
    EXPECT_EQ(Field(num->maximum), 99);
    EXPECT_EQ(Field(num->more[0]), 5);
    EXPECT_EQ(Field(num->more[1]), 6);
    EXPECT_EQ(Field(num->more[2]), -7);
    EXPECT_EQ(Field(num->more[3]), 8);

    auto* text = static_cast<const StringItemValue*>(DescImageSlot(img, 40)->valueData);
    EXPECT_EQ(Field(text->length), 32);
    EXPECT_EQ(Field(text->charClass), 2);
    EXPECT_EQ(Field(text->displayFlags), 0x100);
    // The default of a String item is the number of its symbol, 80 for TextDefault, and not an
    // index as in option lists.
    EXPECT_EQ(Field(text->defaultValue), 80);
    auto* copies = static_cast<const StringItemValue*>(DescImageSlot(img, 10001)->valueData);
    EXPECT_EQ(Field(copies->length), 8);
    // With only a length given, character class and display flags stay zero.
    EXPECT_EQ(Field(copies->charClass), 0);
    EXPECT_EQ(Field(copies->displayFlags), 0);
}

// True and False texts belong to Boolean items: on an item of another type they make no
// record (one would stand in for the item's own record and its texts would be lost).
TEST(DescStatements, TruthTextsOnlyForBooleanItems) {
    struct Case {
        const char* type;
        const char* more; // statements after the truth texts
        // Image slot of the key; the loop also derives the key's name from it.
        unsigned key;
    };
    // With no further statement the item must end up without value data; with one, its own record
    // must come through the truth texts unharmed.
    const Case cases[] = {
        {"Numeric", "", 50},
        {"Numeric", "*NumericValue: 7 \"1 50 10 99 5 6\"\n", 50},
        {"String", "*StringValue: 32 ASCII\n", 40},
        {"TypeUnknown", "", 61},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + " " + k.more);
        // Slots other than 50 and 40 fall through to KMD_Mirror, so a case for another key needs
        // its own branch here.
        const char* key = k.key == 50 ? "KMD_Num" : k.key == 40 ? "KMD_Text" : "KMD_Mirror";
        // The truth texts come before the item's own statement, so a record wrongly made for them
        // would already occupy valueData when that statement is read.
        std::string text = std::string("*OpenUI *") + key + ": " + k.type + "\n*" + key +
                           " True: \"on\"\n*" + key + " False: \"off\"\n" + k.more + "*CloseUI\n";
        Compiled c;
        Compile(text, &c);
        ASSERT_TRUE(c.parsed);
        const DescItemNode* node = DescImageSlot(c.Image(), k.key);
        ASSERT_NE(node, nullptr);
        if (*k.more == 0) {
            EXPECT_EQ(Field(node->valueData), nullptr);
            continue;
        }
        ASSERT_NE(Field(node->valueData), nullptr);
        if (k.key == 50) {
            auto* num = static_cast<const NumericItemValue*>(node->valueData);
            EXPECT_EQ(Field(num->defaultValue), 50);
            EXPECT_EQ(Field(num->maximum), 99);
        } else {
            auto* str = static_cast<const StringItemValue*>(node->valueData);
            EXPECT_EQ(Field(str->length), 32);
            EXPECT_EQ(Field(str->charClass), 2);
        }
    }
}

TEST(DescStatements, PaperSlotAndFontOptions) {
    Compiled c;
    Compile("*OpenUI *KMD_Paper: PickPage\n"
            "*KMD_Paper A4: \"A4\"\n*KMD_Paper Letter: \"LT\"\n"
            "*PageMMValue A4: \"2100 2970\"\n"
            "*PageValue A4: Res600 Portrait \"40 50 2020 2870\"\n"
            "*PageValue A4: 300 Landscape KMD_Duplex DuplexOn \"1 2 3 4 5 6\"\n"
            "*PageValue A4: 0 Portrait \"9 9 9 9\"\n"      // no resolution: dropped
            "*PageValue A4: Res600 Sideways \"9 9 9 9\"\n" // unknown orientation: dropped
            "*PageValue Letter: Res600 Portrait KMD_Nope True \"9 9 9 9\"\n" // unknown key
            "*CloseUI\n"
            "*OpenUI *KMD_Tray: PickSlot\n"
            "*KMD_Tray Tray1: \"T1\"\n*KMD_Tray Tray2: \"T2\"\n"
            "*SlotPaper Tray1: {  A4   Letter }\n"
            "*SlotPaper Tray2: { A4 }\n"
            "*SlotPaper Tray2: { A4 Nope }\n" // an unknown name keeps the earlier list
            "*CloseUI\n"
            "*OpenUI *KMD_Font: FontTbl\n"
            "*KMD_Font Font1: \"F\"\n"
            "*TTFS Font1: IDList { {\"Arial\" \"Helv\"} {\"Times\" \"Roman\"} {\"Half\"} }\n"
            "*CloseUI\n",
            &c);
    ASSERT_TRUE(c.parsed);
    // The dropped *PageValue lines and the refused *SlotPaper list do not count as rejected
    // statements.
    EXPECT_EQ(c.rejected, 0u);
    const DescriptionImage* img = c.Image();

    auto* a4 = static_cast<const DescPaperOption*>(DescImageSlot(img, 8)->valueData);
    EXPECT_EQ(Field(a4->width), 2100);
    EXPECT_EQ(Field(a4->height), 2970);
    const PaperAreaEntry* area = a4->areas;
    ASSERT_NE(area, nullptr);
    // A resolution may be a symbol or a plain number: Res600 gives 600 here, and 300 is taken as
    // it stands in the next area.
    EXPECT_EQ(Field(area->resolution), 600);
    EXPECT_EQ(Field(area->orientation), 2026);
    // Zero means the area has no condition; the second area has one, KMD_Duplex (102) with
    // DuplexOn (71).
    EXPECT_EQ(Field(area->conditionSymbol), 0);
    EXPECT_EQ(Field(area->x), 40);
    // The quoted numbers are x, y, width and height, so 2870 is the fourth of "40 50 2020 2870".
    EXPECT_EQ(Field(area->height), 2870);
    area = area->next;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Field(area->resolution), 300);
    EXPECT_EQ(Field(area->conditionSymbol), 102);
    EXPECT_EQ(Field(area->conditionValue), 71);
    // A fifth and a sixth number are optional and go to extra1 and extra2.
    EXPECT_EQ(Field(area->extra1), 5);
    EXPECT_EQ(Field(area->extra2), 6);
    // The chain ends after two areas: the lines without a resolution or with an unknown
    // orientation left no entry.
    EXPECT_EQ(Field(area->next), nullptr);
    // The links run between the base nodes, so the cast back to the full option holds only while
    // base is the first member and each option of the list has this type.
    auto* letter = reinterpret_cast<const DescPaperOption*>(a4->base.next);
    // An area whose condition names an unknown key is dropped altogether, rather than kept as one
    // that applies unconditionally.
    EXPECT_EQ(Field(letter->areas), nullptr);

    auto* tray1 = static_cast<const DescSlotOption*>(DescImageSlot(img, 13)->valueData);
    ASSERT_EQ(Field(tray1->paperCount), 2);
    // Papers are stored as the option values of KMD_Paper, 41 for A4 and 48 for Letter; the uneven
    // spaces in the list make no difference.
    EXPECT_EQ(Field(tray1->papers[0]), 41);
    EXPECT_EQ(Field(tray1->papers[1]), 48);
    auto* tray2 = reinterpret_cast<const DescSlotOption*>(tray1->base.next);
    ASSERT_EQ(Field(tray2->paperCount), 1);
    EXPECT_EQ(Field(tray2->papers[0]), 41);

    auto* font = static_cast<const DescFontOption*>(DescImageSlot(img, 60)->valueData);
    // The third group, {"Half"}, has only one name and makes no pair. The names lie in two
    // parallel arrays, so one index gives both halves of a pair.
    ASSERT_EQ(Field(font->pairCount), 2);
    EXPECT_EQ(Str(font->trueTypeNames[0].text), "Arial");
    EXPECT_EQ(Str(font->deviceNames[0].text), "Helv");
    EXPECT_EQ(Str(font->trueTypeNames[1].text), "Times");
    EXPECT_EQ(Str(font->deviceNames[1].text), "Roman");
}

TEST(DescStatements, HeaderStatementsAndCommandGroups) {
    Compiled c;
    Compile("*FileVersion: \"2.10 of a long version text\"\n"
            "*UIResDLLName: \"QK77RES.DLL\"\n"
            "*ExcDepDLLName: \"QK77DEP.DLL\"\n"
            "*CommandString 1: \"@PJL ENTER\"\n"
            "*CommandString 2: \"\"\n" // no text: refused
            "*CommandString 3: \"<0D0A>\"\n"
            "*Judge 4=IsDuplex: KMD_Duplex == DuplexOn\n"
            "*CommandGroup: PageStart {\n"
            "  Type : StringType 1\n"
            "  Command : IsDuplex {\n"
            "    Type : GroupType KMD_Duplex -3\n"
            "  } ElseIf : Judge4 {\n"
            "    Type : FontType\n"
            "  }\n"
            "  Type : StringType 9\n"
            "}\n"
            "*CommandGroup: JobEnd{ Type : StringType 3 }\n" // brace not found after the name
            "*CommandGroup: DocReset { Type : StringType 3 }\n"
            "*DeviceFonts: IDList{ {\"Courier\" 5} {\"Gothic\" 12} }\n"
            "*FontCartridge: IDList { {\"Old\" 1} }\n"
            "*FontCartridge: IDList { }\n",
            &c);
    ASSERT_TRUE(c.parsed);
    // The one rejection is the empty *CommandString 2. The JobEnd group is not counted, though it
    // yields no block.
    EXPECT_EQ(c.rejected, 1u);
    const DescriptionImage* img = c.Image();
    // The version keeps its opening quote and is cut to 14 characters, whereas the library names
    // below lose their quotes.
    EXPECT_EQ(std::u16string(img->fileVersion), u"\"2.10 of a lon");
    EXPECT_EQ(std::u16string(img->uiResDllName), u"QK77RES.DLL");
    EXPECT_EQ(std::u16string(img->excDepDllName), u"QK77DEP.DLL");
    EXPECT_EQ(Field(img->jobStart), nullptr);
    EXPECT_EQ(Field(img->jobEnd), nullptr);

    const CommandBlock* page = img->pageStart;
    ASSERT_NE(page, nullptr);
    // A block outside any condition has no judge code.
    EXPECT_EQ(Field(page->judge), nullptr);
    auto* s1 = reinterpret_cast<const CommandStringItem*>(page->items);
    // Items of different structures share one chain through their head, so the kind has to be
    // checked before the cast pointer is read any further.
    ASSERT_EQ(s1->head.kind, DESC_CMD_STRING);
    // The length counts the terminator: 10 characters and a zero byte make 11.
    EXPECT_EQ(Field(s1->length), 11u);
    EXPECT_EQ(Str(s1->text), "@PJL ENTER");
    auto* cond = reinterpret_cast<const CommandNestedItem*>(s1->head.next);
    ASSERT_EQ(cond->head.kind, DESC_CMD_CONDITIONAL);
    const CommandBlock* nested = cond->block;
    ASSERT_NE(Field(nested->judge), nullptr);
    EXPECT_EQ(nested->judge[0].kind, COND_KEY);
    // The judge code holds KMD_Duplex as 94, not as the symbol 102 that the group item below
    // stores for the same key.
    EXPECT_EQ(nested->judge[0].value, 94);
    auto* group = reinterpret_cast<const CommandGroupItem*>(nested->items);
    ASSERT_EQ(group->head.kind, DESC_CMD_GROUP);
    EXPECT_EQ(Field(group->keySymbol), 102);
    EXPECT_EQ(Field(group->number), -3);
    // The ElseIf part hangs on the block it belongs to, as a conditional item with a block of its
    // own, and not on the chain of the outer block.
    auto* elseIf = reinterpret_cast<const CommandNestedItem*>(nested->elseItems);
    ASSERT_EQ(elseIf->head.kind, DESC_CMD_CONDITIONAL);
    // IsDuplex and Judge4 name the same *Judge statement, by its name and by its number, so both
    // blocks must point at the same code.
    EXPECT_EQ(Field(elseIf->block->judge), nested->judge); // one Judge, one code
    EXPECT_EQ(Field(elseIf->block->items->kind), DESC_CMD_FONT);
    auto* missing = reinterpret_cast<const CommandStringItem*>(cond->head.next);
    ASSERT_EQ(missing->head.kind, DESC_CMD_STRING);
    // A reference to an undefined command string keeps its place in the chain with length 0 and
    // null text, so text may be null in a string item.
    EXPECT_EQ(Field(missing->length), 0u); // no command string 9
    EXPECT_EQ(Field(missing->text), nullptr);
    EXPECT_EQ(missing->head.next, nullptr);

    auto* reset = reinterpret_cast<const CommandStringItem*>(img->docReset->items);
    // <0D0A> becomes two bytes, and the terminator makes the length 3.
    EXPECT_EQ(Field(reset->length), 3u);
    EXPECT_EQ(Str(reset->text), "\r\n");

    ASSERT_EQ(Field(img->deviceFontCount), 2);
    EXPECT_EQ(img->deviceFonts[1].entry->id, 12);
    EXPECT_EQ(Str(img->deviceFonts[1].entry->name), "Gothic");
    EXPECT_EQ(Field(img->fontCartridgeCount), 0); // replaced by the empty list
    // An empty list leaves a null pointer along with the zero count.
    EXPECT_EQ(Field(img->fontCartridges), nullptr);
}

} // namespace
