// A row of the model's paper-size list (section "PaperSize"): dimensions, margins and page
// metrics in 0.1 mm, the job-command names, the half-size link and the countries whose default
// paper it is. 1,684 bytes, shared with every library that carries the feature record.
#pragma once

#include "optionrows.h"

#pragma pack(push, 1)

struct PaperSizeRow {
  OptionEntry head;  // key, paper id in value, OPTION_ICON_WARNING
  WCHAR name[48];
  WCHAR nameAgain[48];
  WCHAR text2[48];
  WCHAR text2Again[48];
  CHAR commandName[128];   // job-command name up to the first comma
  CHAR commandName2[32];   // after the first comma; the whole name when it has none
  LONG width;
  LONG length;
  LONG group1Flag;
  BYTE group1[72];
  LONG group2Flag;
  LONG group2[2];
  LONG marginLeft;
  LONG marginTop;
  LONG marginRight;
  LONG marginBottom;
  LONG metrics[30];
  LONG metrics2[4];
  LONG marginFlag;
  LONG metricsFlag;
  LONG metrics2Flag;
  LONG extra[3];
  LONG halfSizeValid;
  CHAR halfSizeKey[32];
  LONG halfSizeCode;
  LONG halfSizeWidth;
  LONG halfSizeLength;
  CHAR halfSizeCommandName[128];
  CHAR halfSizeCommandName1[64];
  CHAR halfSizeCommandName2[64];
  LONG group5Flag;
  BYTE group5[72];
  LONG countryCodes[47];
  LONG link2Valid;
  CHAR link2Key[32];
  LONG link2Value1;
  LONG link2Value2;
  LONG link2Value3;
  LONG group6Flag;
  BYTE group6[72];
  CHAR link2Text[128];
};

static_assert(sizeof(PaperSizeRow) == 1684);
static_assert(offsetof(PaperSizeRow, name) == 48);
static_assert(offsetof(PaperSizeRow, nameAgain) == 144);
static_assert(offsetof(PaperSizeRow, commandName) == 432);
static_assert(offsetof(PaperSizeRow, width) == 592);
static_assert(offsetof(PaperSizeRow, length) == 596);
static_assert(offsetof(PaperSizeRow, marginLeft) == 688);
static_assert(offsetof(PaperSizeRow, metrics) == 704);
static_assert(offsetof(PaperSizeRow, halfSizeKey) == 868);
static_assert(offsetof(PaperSizeRow, countryCodes) == 1244);
static_assert(offsetof(PaperSizeRow, link2Text) == 1556);

#pragma pack(pop)
