/* The dialog, page, menu and control ids of the template library QXVLIBWS, named once here
   beside its resource script. The resource script, the pages and dialogs, the control table
   and the constraint code use these names; the values are the ids the templates carry.
   Plain #defines only: the resource compiler's preprocessor reads this header too.
   Control names follow the control table: IDC_<feature> for a control bound to a feature
   (IDC_<option> for a radio button), IDC_INFO_<feature> for the info icon of a feature,
   IDC_<feature>_PARTNER[n] for the labels, buddies and frames that go with a control. */
#ifndef QXV_QXVLIBWS_IDS_H
#define QXV_QXVLIBWS_IDS_H

/* Dialog and page templates */
#define IDD_CREATE_OVL_FORM              108 /* child of the overlay form file dialog (create and import) */
#define IDD_PER_PAGE_PUNCH               139 /* per-page punch dialog */
#define IDD_HEADER_FOOTER                143 /* header and footer dialog */
#define IDD_USER_PAPER                   151 /* custom size dialog */
#define IDD_PER_PAGE_STAPLE              153 /* per-page staple dialog */
#define IDD_USER_AUTHENTICATION_SETTING  158 /* user authentication dialog */
#define IDD_EMAIL_ADDRESS_SETTING        159 /* e-mail address dialog */
#define IDD_ACCOUNT_TRACK_SETTING        160 /* account track dialog */
#define IDD_PRINT_POSITION               163 /* print position dialog */
#define IDD_NUMBERING_EDIT               193 /* numbering dialog */
#define IDD_PAGE_BASIC                   200 /* Basic page */
#define IDD_PAGE_LAYOUT                  201 /* Layout page */
#define IDD_PAGE_FINISHING               202 /* Finishing page */
#define IDD_PAGE_COVER                   203 /* Cover Page page */
#define IDD_PAGE_STAMP                   204 /* Stamp/Composition page */
#define IDD_PAGE_QUALITY                 205 /* Quality page */
#define IDD_PAGE_OTHER                   206 /* Other page */
#define IDD_PAGE_DEVICE_OPTION           207 /* Device Option page */
#define IDD_PAGE_SETTINGS                208 /* Settings page */
#define IDD_CUSTOM_PAPER                 210 /* custom paper dialog */
#define IDD_PB_USER_PAPER                226 /* perfect-binding custom size dialog */
#define IDD_PER_PAGE_SETTING             2297 /* per-page setting dialog */
#define IDD_ENTRY_NAME_SELECT            3002 /* entry name select, update paper profile and device custom paper dialog */
#define IDD_DEFAULT_MEDIA_TYPE_TAB1      3154 /* first tab page of the default media type dialog */
#define IDD_DEFAULT_MEDIA_TYPE_TAB2      3155 /* second tab page of the default media type dialog */
#define IDD_PPS_USER_PAPER               3312 /* per-page custom size dialog */
#define IDD_IMG_SHIFT_POD_TAB1           3376 /* first tab page of the image shift dialog */
#define IDD_IMG_SHIFT_POD_TAB2           3377 /* second tab page of the image shift dialog */
#define IDD_CONSTRAINT_TEST              3990 /* constraint test page */
#define IDD_CONSTRAINT_TEST_PERPAGE      3991 /* constraint test per-page dialog */

/* The My Tab context menu (its first submenu: help, a separator, then the My Tab submenu) */
#define IDM_MYTAB 900
#define IDM_MYTAB_HELP 901
#define IDM_MYTAB_ADD_LEFT 902
#define IDM_MYTAB_ADD_RIGHT 903
#define IDM_MYTAB_UP 904
#define IDM_MYTAB_DOWN 905
#define IDM_MYTAB_DELETE 906

/* The My Tab icons */
#define IDI_MYTAB 920              /* the My Tab page, its tab in the setting dialog */
#define IDI_MYTAB_UP 921           /* the up button of the setting dialog */
#define IDI_MYTAB_DOWN 922         /* the add and down buttons of the setting dialog */
#define IDI_MYTAB_OTHER_COLUMN 923 /* the other-column button of the setting dialog */
#define IDI_MYTAB_MARK_LEFT 925    /* a group placed in the left column */
#define IDI_MYTAB_MARK_RIGHT 926   /* a group placed in the right column */
#define IDI_MYTAB_SETTING 927      /* the My Tab setting button */

/* Controls */
#define IDC_PaperSize                         1000 /* combo PaperSize */
#define IDC_PaperSize_PARTNER                 1001 /* partner of PaperSize */
#define IDC_TabPaperNumofTab                  1002 /* combo TabPaperNumofTab */
#define IDC_MediaType                         1003 /* combo MediaType */
#define IDC_TabTextPositionH                  1004 /* combo TabTextPositionH */
#define IDC_MediaType_PARTNER                 1005 /* partner of MediaType */
#define IDC_InTray                            1006 /* combo InTray */
#define IDC_Color_Detail                      1007 /* button Color_Detail */
#define IDC_InTray_PARTNER                    1008 /* partner of InTray */
#define IDC_Dnst_TonerSave                    1009 /* check Dnst_TonerSave */
#define IDC_Copies                            1011 /* edit Copies */
#define IDC_Copies_PARTNER                    1012 /* partner of Copies */
#define IDC_Resolution                        1013 /* combo Resolution */
#define IDC_Collate                           1014 /* check Collate */
#define IDC_HINT_IMAGE                        1015 /* the hint icon of a page or dialog (owner-drawn) */
#define IDC_HINT_TEXT                         1016 /* the hint text beside it */
#define IDC_JobOffset                         1018 /* check JobOffset */
#define IDC_ColorSetting                      1019 /* combo ColorSetting */
#define IDC_Portrait                          1020 /* radio Orientation = Portrait */
#define IDC_DivideFinish_PARTNER              1021 /* partner of DivideFinish */
#define IDC_Nup_op_PARTNER                    1022 /* partner of Nup_op */
#define IDC_Landscape                         1023 /* radio Orientation = Landscape */
#define IDC_Nup_op                            1025 /* combo Nup_op */
#define IDC_Staple                            1026 /* check Staple */
#define IDC_HolePunch                         1029 /* check HolePunch */
#define IDC_Combination_op                    1031 /* combo Combination_op */
#define IDC_DEFAULT                           1032 /* the Default button of a page or dialog */
#define IDC_ZoomValue                         1033 /* edit ZoomValue */
#define IDC_Chapter_PARTNER2                  1035 /* partner of Chapter */
#define IDC_OutPaperSize_PARTNER              1036 /* partner of OutPaperSize */
#define IDC_Folding                           1037 /* check Folding */
#define IDC_NME_Color                         1039 /* combo NME_Color */
#define IDC_OutPaperSize                      1040 /* combo OutPaperSize */
#define IDC_DPE_DateTimePagetoPrint_PARTNER   1041 /* partner of DPE_DateTimePagetoPrint */
#define IDC_Trim                              1044 /* check Trim */
#define IDC_BindingEdge                       1046 /* combo BindingEdge */
#define IDC_Staple_op                         1047 /* combo Staple_op */
#define IDC_BindingEdge_PARTNER               1049 /* partner of BindingEdge */
#define IDC_HolePunch_op                      1050 /* combo HolePunch_op */
#define IDC_SetBindingShift                   1052 /* button SetBindingShift */
#define IDC_Folding_op                        1053 /* combo Folding_op */
#define IDC_WM_FirstPage                      1054 /* check WM_FirstPage */
#define IDC_Tandem                            1055 /* check Tandem */
#define IDC_WM_Transparent                    1056 /* check WM_Transparent */
#define IDC_FullColor                         1060 /* radio SelectColor_RB = FullColor */
#define IDC_Grayscale                         1061 /* radio SelectColor_RB = Grayscale */
#define IDC_RefreshOption                     1062 /* button RefreshOption */
#define IDC_Orientation_PARTNER               1063 /* partner of Orientation */
#define IDC_Copies_PARTNER3                   1064 /* partner of Copies */
#define IDC_DoubleSides_PARTNER               1065 /* partner of DoubleSides */
#define IDC_ZoomValue_PARTNER2                1067 /* partner of ZoomValue */
#define IDC_DEVICE_OPTION_LIST                1078 /* the list of device options */
#define IDC_OptionSetting_PARTNER             1079 /* partner of OptionSetting */
#define IDC_OptionSetting                     1081 /* combo OptionSetting */
#define IDC_MediaWeight_PARTNER               1084 /* partner of MediaWeight */
#define IDC_MediaWeight                       1086 /* combo MediaWeight */
#define IDC_PerPageListName_PARTNER           1087 /* partner of PerPageListName */
#define IDC_MediaColor_PARTNER                1089 /* partner of MediaColor */
#define IDC_MediaColor                        1091 /* combo MediaColor */
#define IDC_PerPageListName                   1092 /* combo PerPageListName */
#define IDC_MediaPrePunched                   1094 /* combo MediaPrePunched */
#define IDC_PerPageListNameEdit               1095 /* button PerPageListNameEdit */
#define IDC_MediaPrePunched_PARTNER           1097 /* partner of MediaPrePunched */
#define IDC_PerPageListDelete                 1098 /* button PerPageListDelete */
#define IDC_PerPageStapleSetting              1100 /* button PerPageStapleSetting */
#define IDC_PerPageListAdd                    1102 /* button PerPageListAdd */
#define IDC_DisplayConstMsg                   1106 /* check DisplayConstMsg */
#define IDC_PerPagePunchSetting               1107 /* button PerPagePunchSetting */
#define IDC_INFO_PaperSettingAuto             1108 /* info icon of PaperSettingAuto */
#define IDC_PerPageTabPaperSetting            1109 /* button PerPageTabPaperSetting */
#define IDC_INFO_InTray                       1110 /* info icon of InTray */
#define IDC_INFO_Collate                      1111 /* info icon of Collate */
#define IDC_INFO_Nup                          1112 /* info icon of Nup */
#define IDC_INFO_DoubleSides                  1113 /* info icon of DoubleSides */
#define IDC_INFO_Zoom                         1115 /* info icon of Zoom */
#define IDC_INFO_ColorSetting                 1117 /* info icon of ColorSetting */
#define IDC_INFO_Color_Detail                 1119 /* info icon of Color_Detail */
#define IDC_SETTINGS_SUMMARY                  1123 /* the settings summary picture (owner-drawn) */
#define IDC_SetNupStyle                       1124 /* button SetNupStyle */
#define IDC_INFO_SetNupStyle                  1125 /* info icon of SetNupStyle */
#define IDC_Copies_PARTNER2                   1126 /* partner of Copies */
#define IDC_DriverBooklet                     1128 /* button DriverBooklet */
#define IDC_PRINTER_VIEW                      1130 /* the Printer View button */
#define IDC_EASYSET_LABEL                     1131 /* the Easy Set label */
#define IDC_EASYSET                           1132 /* the Easy Set list */
#define IDC_EASYSET_SAVE                      1133 /* the Easy Set Save button */
#define IDC_EASYSET_EDIT                      1134 /* the Easy Set Edit button */
#define IDC_OutputMethod_PARTNER              1136 /* partner of OutputMethod */
#define IDC_OutputMethod                      1138 /* combo OutputMethod */
#define IDC_INFO_OutputMethod                 1140 /* info icon of OutputMethod */
#define IDC_OutputOrder_PARTNER               1142 /* partner of OutputOrder */
#define IDC_Ovl_ManageForm                    1143 /* button Ovl_ManageForm */
#define IDC_OutputOrder                       1144 /* combo OutputOrder */
#define IDC_JobOffset_PARTNER                 1145 /* partner of JobOffset */
#define IDC_PerPageCaption                    1146 /* edit PerPageCaption */
#define IDC_Chapter_PARTNER                   1147 /* partner of Chapter */
#define IDC_FrontCover                        1148 /* check FrontCover */
#define IDC_BackCover                         1150 /* check BackCover */
#define IDC_PIBackCover                       1157 /* check PIBackCover */
#define IDC_PerPageSetting                    1159 /* check PerPageSetting */
#define IDC_HeaderFooterDetail                1162 /* button HeaderFooterDetail */
#define IDC_CopyProtect                       1164 /* check CopyProtect */
#define IDC_Resolution_PARTNER                1165 /* partner of Resolution */
#define IDC_CopyProtectDetail                 1166 /* button CopyProtectDetail */
#define IDC_INFO_Dnst_TonerSave               1167 /* info icon of Dnst_TonerSave */
#define IDC_INFO_ColorSeparation              1168 /* info icon of ColorSeparation */
#define IDC_OutputTray_PARTNER                1177 /* partner of OutputTray */
#define IDC_Zoom_PARTNER                      1178 /* partner of Zoom */
#define IDC_OutputTray                        1179 /* combo OutputTray */
#define IDC_DivideOutput                      1182 /* check DivideOutput */
#define IDC_PileMode                          1183 /* check PileMode */
#define IDC_DivideFinish                      1184 /* edit DivideFinish */
#define IDC_DivideFinish_PARTNER2             1185 /* partner of DivideFinish */
#define IDC_DivideFinish_PARTNER3             1186 /* partner of DivideFinish */
#define IDC_INFO_OverlayInfo_1                1192 /* first info icon of the overlay information dialog */
#define IDC_PaperOption1                      1193 /* check PaperOption1 */
#define IDC_PaperOption2                      1194 /* check PaperOption2 */
#define IDC_INFO_PaperOption1                 1195 /* info icon of PaperOption1 */
#define IDC_INFO_PaperOption2                 1196 /* info icon of PaperOption2 */
#define IDC_INFO_OverlayInfo_2                1197 /* second info icon of the overlay information dialog */
#define IDC_PREVIEW_GROUP                     1199 /* the preview frame of the Basic page */
#define IDC_PRINTER_INFORMATION               1201 /* the Printer Information button */
#define IDC_HeaderFooter                      1202 /* check HeaderFooter */
#define IDC_Collate_PARTNER                   1203 /* partner of Collate */
#define IDC_PrintPositionSetting              1204 /* button PrintPositionSetting */
#define IDC_Overlay                           1205 /* check Overlay */
#define IDC_ZoomValue_PARTNER                 1206 /* partner of ZoomValue */
#define IDC_Watermark                         1208 /* check Watermark */
#define IDC_Ovl_Download                      1210 /* button Ovl_Download */
#define IDC_SetImageShift                     1212 /* button SetImageShift */
#define IDC_OHP_Interleave                    1214 /* check OHP_Interleave */
#define IDC_PerPageEdit                       1215 /* button PerPageEdit */
#define IDC_PIFrontCover                      1216 /* check PIFrontCover */
#define IDC_EmailNotify                       1218 /* check EmailNotify */
#define IDC_INFO_Overlay                      1219 /* info icon of Overlay */
#define IDC_AccountTrackSetting               1220 /* button AccountTrackSetting */
#define IDC_PerPageSetting_op                 1222 /* combo PerPageSetting_op */
#define IDC_ZoomAuto                          1227 /* radio Zoom = ZoomAuto */
#define IDC_ZoomManual                        1228 /* radio Zoom = ZoomManual */
#define IDC_AccountTrack                      1229 /* check AccountTrack */
#define IDC_AdhesiveBind                      1230 /* check AdhesiveBind */
#define IDC_WM_Repeat                         1234 /* check WM_Repeat */
#define IDC_PREVIEW                           1235 /* the page preview picture (owner-drawn) */
#define IDC_UseServerForm                     1238 /* check UseServerForm */
#define IDC_UserPaper_MM                      1240 /* radio UserPaper_Unit = UserPaper_MM */
#define IDC_UserPaper_Inch                    1241 /* radio UserPaper_Unit = UserPaper_Inch */
#define IDC_BindShift_Parallel                1242 /* radio BindShift_Mode = BindShift_Parallel */
#define IDC_BindShift_Auto                    1243 /* radio BindShift_Mode = BindShift_Auto */
#define IDC_ImgShiftMFP_Driver                1244 /* radio ImgShiftMFP_Setup = ImgShiftMFP_Driver */
#define IDC_ImgShiftMFP_Printer               1245 /* radio ImgShiftMFP_Setup = ImgShiftMFP_Printer */
#define IDC_ImgShiftMFP_FrontL                1246 /* radio ImgShiftMFP_FrontH_op = ImgShiftMFP_FrontL */
#define IDC_ImgShiftMFP_FrontR                1247 /* radio ImgShiftMFP_FrontH_op = ImgShiftMFP_FrontR */
#define IDC_ImgShiftMFP_FrontT                1248 /* radio ImgShiftMFP_FrontV_op = ImgShiftMFP_FrontT */
#define IDC_ImgShiftMFP_FrontB                1249 /* radio ImgShiftMFP_FrontV_op = ImgShiftMFP_FrontB */
#define IDC_ImgShiftMFP_BackL                 1250 /* radio ImgShiftMFP_BackH_op = ImgShiftMFP_BackL */
#define IDC_ImgShiftMFP_BackR                 1251 /* radio ImgShiftMFP_BackH_op = ImgShiftMFP_BackR */
#define IDC_ImgShiftMFP_BackT                 1252 /* radio ImgShiftMFP_BackV_op = ImgShiftMFP_BackT */
#define IDC_ImgShiftMFP_BackB                 1253 /* radio ImgShiftMFP_BackV_op = ImgShiftMFP_BackB */
#define IDC_WM_AddEdit                        1255 /* button WM_AddEdit */
#define IDC_ImgShiftMFP_FrontV_PARTNER        1256 /* partner of ImgShiftMFP_FrontV */
#define IDC_ImgShiftMFP_FrontH_PARTNER2       1257 /* partner of ImgShiftMFP_FrontH */
#define IDC_ImgShiftMFP_FrontH                1258 /* edit ImgShiftMFP_FrontH */
#define IDC_ImgShiftMFP_FrontH_PARTNER        1259 /* partner of ImgShiftMFP_FrontH */
#define IDC_ImgShiftMFP_FrontV_PARTNER2       1261 /* partner of ImgShiftMFP_FrontV */
#define IDC_ImgShiftMFP_FrontH_op_PARTNER     1262 /* partner of ImgShiftMFP_FrontH_op */
#define IDC_ImgShiftMFP_BackH_op_PARTNER      1263 /* partner of ImgShiftMFP_BackH_op */
#define IDC_ImgShiftMFP_BackH_PARTNER2        1264 /* partner of ImgShiftMFP_BackH */
#define IDC_ImgShiftMFP_BackH                 1265 /* edit ImgShiftMFP_BackH */
#define IDC_ImgShiftMFP_BackH_PARTNER         1266 /* partner of ImgShiftMFP_BackH */
#define IDC_ImgShiftMFP_BackV_PARTNER2        1268 /* partner of ImgShiftMFP_BackV */
#define IDC_ImgShiftMFP_FrontV                1269 /* edit ImgShiftMFP_FrontV */
#define IDC_Ovl_Pages_PARTNER                 1271 /* partner of Ovl_Pages */
#define IDC_Ovl_Pages                         1272 /* combo Ovl_Pages */
#define IDC_UserPaper_Width_PARTNER3          1273 /* partner of UserPaper_Width */
#define IDC_Ovl_Placement_PARTNER             1274 /* partner of Ovl_Placement */
#define IDC_Ovl_Placement                     1275 /* combo Ovl_Placement */
#define IDC_Ovl_Create                        1276 /* check Ovl_Create */
#define IDC_Ovl_Del                           1278 /* button Ovl_Del */
#define IDC_Watermark_op                      1280 /* list Watermark_op */
#define IDC_UserSetting                       1285 /* button UserSetting */
#define IDC_DoubleSides                       1286 /* combo DoubleSides */
#define IDC_PaperSourceTraySetting            1287 /* button PaperSourceTraySetting */
#define IDC_BindingShift                      1288 /* check BindingShift */
#define IDC_Rotate180                         1289 /* check Rotate180 */
#define IDC_SaveBlankPaper                    1290 /* check SaveBlankPaper */
#define IDC_ImageShift                        1291 /* check ImageShift */
#define IDC_SelectColor_RB_PARTNER            1292 /* partner of SelectColor_RB */
#define IDC_Chapter                           1294 /* check Chapter */
#define IDC_ColorAdjustment                   1295 /* button ColorAdjustment */
#define IDC_Combination                       1296 /* check Combination */
#define IDC_INFO_Resolution                   1297 /* info icon of Resolution */
#define IDC_GlossyMode                        1298 /* check GlossyMode */
#define IDC_ImageCompression_PARTNER          1299 /* partner of ImageCompression */
#define IDC_ImageCompression                  1300 /* combo ImageCompression */
#define IDC_FontSetting                       1301 /* button FontSetting */
#define IDC_Pattern_PARTNER                   1304 /* partner of Pattern */
#define IDC_FrontCover_op                     1305 /* combo FrontCover_op */
#define IDC_Pattern                           1307 /* combo Pattern */
#define IDC_FCoverTray_PARTNER                1308 /* partner of FCoverTray */
#define IDC_ColorSeparation                   1310 /* check ColorSeparation */
#define IDC_FCoverTray                        1311 /* combo FCoverTray */
#define IDC_BackCover_op                      1314 /* combo BackCover_op */
#define IDC_BCoverTray_PARTNER                1315 /* partner of BCoverTray */
#define IDC_BCoverTray                        1316 /* combo BCoverTray */
#define IDC_OHP_Interleave_op                 1320 /* combo OHP_Interleave_op */
#define IDC_OHPIntTray_PARTNER                1321 /* partner of OHPIntTray */
#define IDC_OHPIntTray                        1322 /* combo OHPIntTray */
#define IDC_PIFrontCover_op                   1325 /* combo PIFrontCover_op */
#define IDC_Overlay_op                        1326 /* list Overlay_op */
#define IDC_PIBackCover_op                    1328 /* combo PIBackCover_op */
#define IDC_Text_Halftone                     1330 /* combo Text_Halftone */
#define IDC_Img_Halftone                      1332 /* combo Img_Halftone */
#define IDC_Text_RGBGray                      1334 /* combo Text_RGBGray */
#define IDC_Img_RGBGray                       1335 /* combo Img_RGBGray */
#define IDC_UserPaper_Width                   1336 /* edit UserPaper_Width */
#define IDC_UserPaper_Length                  1337 /* edit UserPaper_Length */
#define IDC_UserPaper_Width_PARTNER2          1338 /* partner of UserPaper_Width */
#define IDC_UserPaper_Length_PARTNER2         1339 /* partner of UserPaper_Length */
#define IDC_SecPassword                       1340 /* edit SecPassword */
#define IDC_BoxNum                            1341 /* edit BoxNum */
#define IDC_WM_Pos_Center                     1342 /* button WM_Pos_Center */
#define IDC_BindShift_Front_PARTNER           1343 /* partner of BindShift_Front */
#define IDC_WM_Angle                          1344 /* edit WM_Angle */
#define IDC_BindShift_Back_PARTNER            1345 /* partner of BindShift_Back */
#define IDC_WM_Angle_PARTNER2                 1346 /* partner of WM_Angle */
#define IDC_BindShift_Front_PARTNER3          1347 /* partner of BindShift_Front */
#define IDC_BindShift_Back_PARTNER3           1348 /* partner of BindShift_Back */
#define IDC_WM_Size_PARTNER2                  1349 /* partner of WM_Size */
#define IDC_WM_Font                           1350 /* combo WM_Font */
#define IDC_WM_Color                          1351 /* combo WM_Color */
#define IDC_WM_Style                          1352 /* combo WM_Style */
#define IDC_Text_RGBColorMatch                1353 /* combo Text_RGBColorMatch */
#define IDC_Img_RGBColorMatch                 1354 /* combo Img_RGBColorMatch */
#define IDC_ICM_Host                          1355 /* radio ICM_Method = ICM_Host */
#define IDC_ICM_Printer                       1356 /* radio ICM_Method = ICM_Printer */
#define IDC_ICM_PrinterCalib                  1357 /* radio ICM_Method = ICM_PrinterCalib */
#define IDC_ICM_Pictures                      1358 /* radio ICM_Intent = ICM_Pictures */
#define IDC_ICM_Graphics                      1359 /* radio ICM_Intent = ICM_Graphics */
#define IDC_ICM_Proof                         1360 /* radio ICM_Intent = ICM_Proof */
#define IDC_ICM_Match                         1361 /* radio ICM_Intent = ICM_Match */
#define IDC_BindShift_Front                   1362 /* edit BindShift_Front */
#define IDC_ImgShiftMFP_BackV                 1363 /* edit ImgShiftMFP_BackV */
#define IDC_BindShift_Front_PARTNER2          1364 /* partner of BindShift_Front */
#define IDC_BindShift_Back                    1365 /* edit BindShift_Back */
#define IDC_ImgShiftMFP_FrontI                1366 /* edit ImgShiftMFP_FrontI */
#define IDC_BindShift_Back_PARTNER2           1367 /* partner of BindShift_Back */
#define IDC_ImgShiftMFP_FrontO                1368 /* edit ImgShiftMFP_FrontO */
#define IDC_ImgShiftMFP_BackI                 1369 /* edit ImgShiftMFP_BackI */
#define IDC_ImgShiftMFP_BackO                 1371 /* edit ImgShiftMFP_BackO */
#define IDC_ImgShiftMFP_FrontI_PARTNER2       1373 /* partner of ImgShiftMFP_FrontI */
#define IDC_ImgShiftMFP_FrontO_PARTNER2       1374 /* partner of ImgShiftMFP_FrontO */
#define IDC_ImgShiftMFP_BackI_PARTNER2        1375 /* partner of ImgShiftMFP_BackI */
#define IDC_DPE_PageNumStartPage_PARTNER2     1376 /* partner of DPE_PageNumStartPage */
#define IDC_ImgShiftMFP_BackO_PARTNER2        1377 /* partner of ImgShiftMFP_BackO */
#define IDC_DPE_PageNumStartNum_PARTNER2      1378 /* partner of DPE_PageNumStartNum */
#define IDC_UserPaper_Width_PARTNER           1379 /* partner of UserPaper_Width */
#define IDC_UserPaper_Length_PARTNER          1380 /* partner of UserPaper_Length */
#define IDC_ICM_Method_PARTNER                1381 /* partner of ICM_Method */
#define IDC_ICM_Intent_PARTNER                1382 /* partner of ICM_Intent */
#define IDC_WM_Angle_PARTNER                  1383 /* partner of WM_Angle */
#define IDC_WM_Angle_PARTNER3                 1384 /* partner of WM_Angle */
#define IDC_ImgShiftMFP_FrontI_PARTNER3       1387 /* partner of ImgShiftMFP_FrontI */
#define IDC_ImgShiftMFP_FrontO_PARTNER3       1388 /* partner of ImgShiftMFP_FrontO */
#define IDC_ImgShiftMFP_BackI_PARTNER3        1389 /* partner of ImgShiftMFP_BackI */
#define IDC_DPE_PageNumStartPage_PARTNER3     1390 /* partner of DPE_PageNumStartPage */
#define IDC_ImgShiftMFP_BackO_PARTNER3        1391 /* partner of ImgShiftMFP_BackO */
#define IDC_DPE_PageNumStartNum_PARTNER3      1392 /* partner of DPE_PageNumStartNum */
#define IDC_Profile_Download                  1393 /* button Profile_Download */
#define IDC_SecurePrintId                     1394 /* edit SecurePrintId */
#define IDC_SecurePrintId_PARTNER             1395 /* partner of SecurePrintId */
#define IDC_BoxFileName                       1396 /* edit BoxFileName */
#define IDC_BoxNum_PARTNER                    1397 /* partner of BoxNum */
#define IDC_INFO_BindShift_Mode               1399 /* info icon of BindShift_Mode */
#define IDC_INFO_Text_RGBColorMatch           1400 /* info icon of Text_RGBColorMatch */
#define IDC_INFO_Text_RGBGray                 1401 /* info icon of Text_RGBGray */
#define IDC_INFO_Img_RGBColorMatch            1402 /* info icon of Img_RGBColorMatch */
#define IDC_INFO_Img_RGBGray                  1403 /* info icon of Img_RGBGray */
#define IDC_NupStyle_PARTNER                  1404 /* partner of NupStyle */
#define IDC_NupStyle                          1405 /* combo NupStyle */
#define IDC_BookletBorder                     1406 /* check BookletBorder */
#define IDC_INFO_NupStyle                     1407 /* info icon of NupStyle */
#define IDC_UserPaper_Unit_PARTNER            1409 /* partner of UserPaper_Unit */
#define IDC_BindShift_Mode_PARTNER            1410 /* partner of BindShift_Mode */
#define IDC_UserPaper_Length_PARTNER3         1411 /* partner of UserPaper_Length */
#define IDC_ImgShiftMFP_Setup_PARTNER         1412 /* partner of ImgShiftMFP_Setup */
#define IDC_SecPassword_PARTNER               1422 /* partner of SecPassword */
#define IDC_BindShift_Same                    1423 /* check BindShift_Same */
#define IDC_WM_Pos_X_PARTNER                  1442 /* partner of WM_Pos_X */
#define IDC_WM_Pos_X                          1443 /* edit WM_Pos_X */
#define IDC_WM_Pos_X_PARTNER2                 1444 /* partner of WM_Pos_X */
#define IDC_WM_Pos_X_PARTNER3                 1445 /* partner of WM_Pos_X */
#define IDC_WM_Pos_Y_PARTNER                  1446 /* partner of WM_Pos_Y */
#define IDC_WM_Pos_Y                          1447 /* edit WM_Pos_Y */
#define IDC_WM_Pos_Y_PARTNER2                 1448 /* partner of WM_Pos_Y */
#define IDC_WM_Pos_Y_PARTNER3                 1449 /* partner of WM_Pos_Y */
#define IDC_Watermark_op_PARTNER              1450 /* partner of Watermark_op */
#define IDC_ColAdj_Brightness_PARTNER         1452 /* partner of ColAdj_Brightness */
#define IDC_ColAdj_Brightness                 1453 /* edit ColAdj_Brightness */
#define IDC_ColAdj_Brightness_PARTNER3        1454 /* partner of ColAdj_Brightness */
#define IDC_ColAdj_Contrast_PARTNER           1458 /* partner of ColAdj_Contrast */
#define IDC_ColAdj_Contrast                   1459 /* edit ColAdj_Contrast */
#define IDC_ColAdj_Contrast_PARTNER3          1460 /* partner of ColAdj_Contrast */
#define IDC_ColAdj_Saturation_PARTNER         1470 /* partner of ColAdj_Saturation */
#define IDC_ColAdj_Saturation                 1471 /* edit ColAdj_Saturation */
#define IDC_Graphics_PARTNER                  1473 /* partner of Graphics */
#define IDC_Graph_MatchText                   1475 /* radio Graphics = Graph_MatchText */
#define IDC_Graph_MatchImage                  1477 /* radio Graphics = Graph_MatchImage */
#define IDC_ColAdj_Black_PARTNER              1481 /* partner of ColAdj_Black */
#define IDC_ColAdj_Black                      1482 /* edit ColAdj_Black */
#define IDC_INFO_DestinationProf              1486 /* info icon of DestinationProf */
#define IDC_FontDownload_PARTNER              1490 /* partner of FontDownload */
#define IDC_FontDownload                      1491 /* combo FontDownload */
#define IDC_FontSubstitute                    1492 /* check FontSubstitute */
#define IDC_INFO_Img_RGBProf                  1503 /* info icon of Img_RGBProf */
#define IDC_Img_RGBProf                       1504 /* combo Img_RGBProf */
#define IDC_INFO_Img_Halftone                 1505 /* info icon of Img_Halftone */
#define IDC_INFO_Text_RGBProf                 1508 /* info icon of Text_RGBProf */
#define IDC_Text_RGBProf                      1509 /* combo Text_RGBProf */
#define IDC_INFO_Text_Halftone                1510 /* info icon of Text_Halftone */
#define IDC_INFO_Graph_RGBProf                1512 /* info icon of Graph_RGBProf */
#define IDC_Graph_RGBProf                     1513 /* combo Graph_RGBProf */
#define IDC_INFO_Graph_RGBColorMatch          1515 /* info icon of Graph_RGBColorMatch */
#define IDC_Graph_RGBColorMatch               1516 /* combo Graph_RGBColorMatch */
#define IDC_INFO_Graph_RGBGray                1518 /* info icon of Graph_RGBGray */
#define IDC_Graph_RGBGray                     1519 /* combo Graph_RGBGray */
#define IDC_INFO_Graph_Halftone               1521 /* info icon of Graph_Halftone */
#define IDC_Graph_Halftone                    1522 /* combo Graph_Halftone */
#define IDC_SimulationProf                    1524 /* combo SimulationProf */
#define IDC_DestinationProf                   1525 /* combo DestinationProf */
#define IDC_MatchPaperColor                   1526 /* check MatchPaperColor */
#define IDC_INFO_MatchPaperColor              1527 /* info icon of MatchPaperColor */
#define IDC_ManageProfile                     1528 /* button ManageProfile */
#define IDC_INFO_ManageProfile                1529 /* info icon of ManageProfile */
#define IDC_INFO_Profile_Download             1530 /* info icon of Profile_Download */
#define IDC_Prof_Add                          1534 /* button Prof_Add */
#define IDC_Prof_AddAll                       1535 /* button Prof_AddAll */
#define IDC_Prof_Remove                       1536 /* button Prof_Remove */
#define IDC_PerPageSettingList                1539 /* column PerPageSettingList */
#define IDC_Prof_New                          1540 /* button Prof_New */
#define IDC_Prof_FileName_PARTNER             1542 /* partner of Prof_FileName */
#define IDC_Prof_FileName                     1543 /* edit Prof_FileName */
#define IDC_Prof_ProfName_PARTNER             1544 /* partner of Prof_ProfName */
#define IDC_Prof_ProfName                     1545 /* edit Prof_ProfName */
#define IDC_CustomPaperList_PARTNER           1546 /* partner of CustomPaperList */
#define IDC_CustomPaperList                   1547 /* list CustomPaperList */
#define IDC_INFO_CustomPaperList              1548 /* info icon of CustomPaperList */
#define IDC_Paper_Add                         1549 /* button Paper_Add */
#define IDC_Paper_Del                         1550 /* button Paper_Del */
#define IDC_Paper_Name_PARTNER                1552 /* partner of Paper_Name */
#define IDC_Paper_Name                        1553 /* edit Paper_Name */
#define IDC_Paper_Width_PARTNER               1554 /* partner of Paper_Width */
#define IDC_Paper_Width                       1555 /* edit Paper_Width */
#define IDC_Paper_Width_PARTNER2              1556 /* partner of Paper_Width */
#define IDC_Paper_Width_PARTNER3              1557 /* partner of Paper_Width */
#define IDC_Paper_Length_PARTNER              1558 /* partner of Paper_Length */
#define IDC_Paper_Length                      1559 /* edit Paper_Length */
#define IDC_Paper_Length_PARTNER2             1560 /* partner of Paper_Length */
#define IDC_Paper_Length_PARTNER3             1561 /* partner of Paper_Length */
#define IDC_OvlForm_Add                       1564 /* button OvlForm_Add */
#define IDC_OvlForm_AddAll                    1565 /* button OvlForm_AddAll */
#define IDC_OvlForm_Remove                    1566 /* button OvlForm_Remove */
#define IDC_OvlForm_New                       1569 /* button OvlForm_New */
#define IDC_OvlForm_FileName_PARTNER          1571 /* partner of OvlForm_FileName */
#define IDC_OvlForm_FileName                  1572 /* edit OvlForm_FileName */
#define IDC_OvlForm_FormName_PARTNER          1573 /* partner of OvlForm_FormName */
#define IDC_OvlForm_FormName                  1574 /* edit OvlForm_FormName */
#define IDC_BorderLine_op                     1578 /* combo BorderLine_op */
#define IDC_HF_Numbering                      1579 /* check HF_Numbering */
#define IDC_PosterMarginLine                  1580 /* check PosterMarginLine */
#define IDC_WM_Sharing                        1581 /* check WM_Sharing */
#define IDC_Graph_Destination                 1584 /* combo Graph_Destination */
#define IDC_BookletBinding_PARTNER            1586 /* partner of BookletBinding */
#define IDC_INFO_Graph_Destination            1587 /* info icon of Graph_Destination */
#define IDC_BookletBinding                    1590 /* combo BookletBinding */
#define IDC_Text_Destination                  1592 /* combo Text_Destination */
#define IDC_INFO_Text_Destination             1594 /* info icon of Text_Destination */
#define IDC_ImgShiftMFP_FrontO_PARTNER        1595 /* partner of ImgShiftMFP_FrontO */
#define IDC_Img_Destination                   1599 /* combo Img_Destination */
#define IDC_ImgShiftMFP_FrontI_PARTNER        1600 /* partner of ImgShiftMFP_FrontI */
#define IDC_INFO_Img_Destination              1601 /* info icon of Img_Destination */
#define IDC_WM_Add                            1602 /* button WM_Add */
#define IDC_ImgShiftMFP_BackI_PARTNER         1603 /* partner of ImgShiftMFP_BackI */
#define IDC_DPE_PageNumStartPage_PARTNER      1604 /* partner of DPE_PageNumStartPage */
#define IDC_ImgShiftMFP_BackO_PARTNER         1605 /* partner of ImgShiftMFP_BackO */
#define IDC_DPE_PageNumStartNum_PARTNER       1606 /* partner of DPE_PageNumStartNum */
#define IDC_ImgShiftMFP_Auto                  1607 /* check ImgShiftMFP_Auto */
#define IDC_PerPageSettingChange              1609 /* list PerPageSettingChange */
#define IDC_PerPageListPrintType              1610 /* column PerPageListPrintType */
#define IDC_PerPageNumber_PARTNER             1613 /* partner of PerPageNumber */
#define IDC_PerPageNumber                     1614 /* edit PerPageNumber */
#define IDC_PerPageSettingChange_PARTNER      1616 /* partner of PerPageSettingChange */
#define IDC_OvlForm_Location_PARTNER          1617 /* partner of OvlForm_Location */
#define IDC_PerPageCaption_PARTNER            1618 /* partner of PerPageCaption */
#define IDC_OvlForm_Location                  1619 /* combo OvlForm_Location */
#define IDC_PerPageCaptionDetail              1620 /* button PerPageCaptionDetail */
#define IDC_Prof_Location_PARTNER             1621 /* partner of Prof_Location */
#define IDC_Prof_Location                     1622 /* combo Prof_Location */
#define IDC_PerPageEditListName_PARTNER       1623 /* partner of PerPageEditListName */
#define IDC_PerPageEditListName               1626 /* edit PerPageEditListName */
#define IDC_Simu_CMYKGray                     1627 /* combo Simu_CMYKGray */
#define IDC_PerPagePunch_PARTNER              1628 /* partner of PerPagePunch */
#define IDC_INFO_Simu_CMYKGray                1629 /* info icon of Simu_CMYKGray */
#define IDC_RGBProf                           1634 /* combo RGBProf */
#define IDC_INFO_RGBProf                      1636 /* info icon of RGBProf */
#define IDC_TabPaperPaperSize_PARTNER         1637 /* partner of TabPaperPaperSize */
#define IDC_TabPaperNumofTab_PARTNER          1638 /* partner of TabPaperNumofTab */
#define IDC_TabTextPositionH_PARTNER          1641 /* partner of TabTextPositionH */
#define IDC_TabPaperSpaceAbove_PARTNER        1642 /* partner of TabPaperSpaceAbove */
#define IDC_INFO_OvlForm_Location             1643 /* info icon of OvlForm_Location */
#define IDC_TabTextFontSize_PARTNER           1644 /* partner of TabTextFontSize */
#define IDC_TabPaperSpaceAbove                1645 /* edit TabPaperSpaceAbove */
#define IDC_TabPaperSpaceAbove_PARTNER2       1646 /* partner of TabPaperSpaceAbove */
#define IDC_TabPaperSpaceAbove_PARTNER3       1647 /* partner of TabPaperSpaceAbove */
#define IDC_TabPaperSpaceBelow_PARTNER        1648 /* partner of TabPaperSpaceBelow */
#define IDC_ImgShiftMFP_BackV_PARTNER         1649 /* partner of ImgShiftMFP_BackV */
#define IDC_TabPaperSpaceBelow                1650 /* edit TabPaperSpaceBelow */
#define IDC_TabPaperSpaceBelow_PARTNER2       1651 /* partner of TabPaperSpaceBelow */
#define IDC_TabPaperSpaceBelow_PARTNER3       1652 /* partner of TabPaperSpaceBelow */
#define IDC_TabPaperGap_PARTNER               1653 /* partner of TabPaperGap */
#define IDC_TabPaperGap                       1654 /* edit TabPaperGap */
#define IDC_TabPaperGap_PARTNER3              1655 /* partner of TabPaperGap */
#define IDC_TabPaperTextPosition              1656 /* edit TabPaperTextPosition */
#define IDC_TabPaperTextPosition_PARTNER      1657 /* partner of TabPaperTextPosition */
#define IDC_TabPaperTextPosition_PARTNER2     1658 /* partner of TabPaperTextPosition */
#define IDC_TabPaperGap_PARTNER2              1659 /* partner of TabPaperGap */
#define IDC_TabPaperTextPosition_PARTNER3     1660 /* partner of TabPaperTextPosition */
#define IDC_TabTextOrientation_PARTNER        1663 /* partner of TabTextOrientation */
#define IDC_TabTextOrientation                1664 /* combo TabTextOrientation */
#define IDC_TabTextPositionV                  1665 /* combo TabTextPositionV */
#define IDC_TabTextPositionV_PARTNER          1666 /* partner of TabTextPositionV */
#define IDC_TabTextFontName_PARTNER           1668 /* partner of TabTextFontName */
#define IDC_TabTextFontName                   1669 /* combo TabTextFontName */
#define IDC_TabTextFontStyle_PARTNER          1670 /* partner of TabTextFontStyle */
#define IDC_TabTextFontStyle                  1671 /* combo TabTextFontStyle */
#define IDC_TabTextFontSize                   1672 /* edit TabTextFontSize */
#define IDC_TabTextFontSize_PARTNER2          1673 /* partner of TabTextFontSize */
#define IDC_PerPageTabPosition_PARTNER        1674 /* partner of PerPageTabPosition */
#define IDC_PerPageTabPosition                1676 /* combo PerPageTabPosition */
#define IDC_WM_Name                           1677 /* edit WM_Name */
#define IDC_WM_String                         1678 /* edit WM_String */
#define IDC_Watermark_op_2                    1681 /* list Watermark_op */
#define IDC_WM_Name_PARTNER                   1682 /* partner of WM_Name */
#define IDC_WM_String_PARTNER                 1683 /* partner of WM_String */
#define IDC_WM_Delete                         1684 /* button WM_Delete */
#define IDC_WM_Font_PARTNER                   1685 /* partner of WM_Font */
#define IDC_WM_Style_PARTNER                  1686 /* partner of WM_Style */
#define IDC_WM_Color_PARTNER                  1687 /* partner of WM_Color */
#define IDC_WM_Size_PARTNER                   1688 /* partner of WM_Size */
#define IDC_WM_Size                           1689 /* edit WM_Size */
#define IDC_WM_Size_PARTNER3                  1690 /* partner of WM_Size */
#define IDC_WM_Box_PARTNER                    1691 /* partner of WM_Box */
#define IDC_WM_Box                            1692 /* combo WM_Box */
#define IDC_WM_Pos_Y_PARTNER4                 1696 /* partner of WM_Pos_Y */
#define IDC_WM_Pos_X_PARTNER4                 1697 /* partner of WM_Pos_X */
#define IDC_NME_Type_PARTNER                  1705 /* partner of NME_Type */
#define IDC_NME_Type                          1706 /* combo NME_Type */
#define IDC_NME_PagetoPrint                   1708 /* combo NME_PagetoPrint */
#define IDC_NME_PagetoPrint_PARTNER           1710 /* partner of NME_PagetoPrint */
#define IDC_NME_StartNumber_PARTNER           1712 /* partner of NME_StartNumber */
#define IDC_NME_StartNumber                   1714 /* edit NME_StartNumber */
#define IDC_NME_StartNumber_PARTNER2          1715 /* partner of NME_StartNumber */
#define IDC_NME_StartNumber_PARTNER3          1716 /* partner of NME_StartNumber */
#define IDC_NME_Color_PARTNER                 1717 /* partner of NME_Color */
#define IDC_HF_Color                          1718 /* combo HF_Color */
#define IDC_CP_StampText                      1720 /* check CP_StampText */
#define IDC_CP_FixedStamp                     1721 /* radio CP_StampType = CP_FixedStamp */
#define IDC_CP_RecordStamp                    1722 /* radio CP_StampType = CP_RecordStamp */
#define IDC_CP_DateTime                       1723 /* check CP_DateTime */
#define IDC_CP_SerialNumber                   1726 /* check CP_SerialNumber */
#define IDC_CP_FixedStamp_op                  1727 /* combo CP_FixedStamp_op */
#define IDC_CP_RegistStamp_op                 1728 /* combo CP_RegistStamp_op */
#define IDC_CP_Color                          1729 /* combo CP_Color */
#define IDC_CP_Pattern                        1730 /* combo CP_Pattern */
#define IDC_ColAdj_Brightness_PARTNER2        1733 /* partner of ColAdj_Brightness */
#define IDC_ColAdj_Contrast_PARTNER2          1734 /* partner of ColAdj_Contrast */
#define IDC_CP_PatternSize                    1735 /* combo CP_PatternSize */
#define IDC_CP_PatternOverWrite_PARTNER       1737 /* partner of CP_PatternOverWrite */
#define IDC_CP_PatternOverWrite               1738 /* combo CP_PatternOverWrite */
#define IDC_ColAdj_AllObject                  1740 /* radio ColAdj_Object = ColAdj_AllObject */
#define IDC_ColAdj_EachObject                 1741 /* radio ColAdj_Object = ColAdj_EachObject */
#define IDC_ColAdj_ColorMatchType_PARTNER     1742 /* partner of ColAdj_ColorMatchType */
#define IDC_CP_Angle                          1743 /* combo CP_Angle */
#define IDC_ColAdj_EachObject_op              1745 /* combo ColAdj_EachObject_op */
#define IDC_ColAdj_Screen_PARTNER             1746 /* partner of ColAdj_Screen */
#define IDC_ColAdj_Screen                     1747 /* combo ColAdj_Screen */
#define IDC_ColAdj_Smoothing_PARTNER          1750 /* partner of ColAdj_Smoothing */
#define IDC_ColAdj_Smoothing                  1751 /* combo ColAdj_Smoothing */
#define IDC_ColAdj_Cyan_PARTNER               1754 /* partner of ColAdj_Cyan */
#define IDC_ColAdj_Cyan                       1755 /* edit ColAdj_Cyan */
#define IDC_ColAdj_Magenta_PARTNER            1759 /* partner of ColAdj_Magenta */
#define IDC_ColAdj_Magenta                    1760 /* edit ColAdj_Magenta */
#define IDC_ColAdj_Yellow_PARTNER             1766 /* partner of ColAdj_Yellow */
#define IDC_ColAdj_Yellow                     1767 /* edit ColAdj_Yellow */
#define IDC_ColAdj_PureBlack                  1776 /* check ColAdj_PureBlack */
#define IDC_Nup                               1779 /* check Nup */
#define IDC_CenterStaple                      1780 /* check CenterStaple */
#define IDC_CenterErase                       1781 /* check CenterErase */
#define IDC_SelectColor_PARTNER               1832 /* partner of SelectColor */
#define IDC_SelectColor                       1833 /* combo SelectColor */
#define IDC_TwoColors_PARTNER                 1834 /* partner of TwoColors */
#define IDC_TwoColors                         1835 /* combo TwoColors */
#define IDC_BorderLine                        1837 /* check BorderLine */
#define IDC_PerPageStaple_PARTNER             1838 /* partner of PerPageStaple */
#define IDC_Lumidex_PARTNER                   1840 /* partner of Lumidex */
#define IDC_Lumidex                           1841 /* combo Lumidex */
#define IDC_StartUp                           1842 /* button StartUp */
#define IDC_MediaTypeList_Tray                1844 /* media_list MediaTypeList_Tray */
#define IDC_MediaTypeList_Tray_PARTNER        1845 /* partner of MediaTypeList_Tray */
#define IDC_MediaTypeInfoSetting              1847 /* button MediaTypeInfoSetting */
#define IDC_AutoAcquisition                   1851 /* check AutoAcquisition */
#define IDC_DestPrinterPort                   1852 /* radio DestCustomize = DestPrinterPort */
#define IDC_DestPrinterName                   1855 /* radio DestCustomize = DestPrinterName */
#define IDC_DestPrinterName_op                1856 /* edit DestPrinterName_op */
#define IDC_AcquisitionSetting                1858 /* button AcquisitionSetting */
#define IDC_MediaType_Size_PARTNER            1859 /* partner of MediaType_Size */
#define IDC_MediaType_Size                    1860 /* combo MediaType_Size */
#define IDC_MediaType_Orientation_PARTNER     1861 /* partner of MediaType_Orientation */
#define IDC_MediaType_Orientation             1862 /* combo MediaType_Orientation */
#define IDC_HardSecurityMode                  1863 /* check HardSecurityMode */
#define IDC_FirstSheetAll                     1864 /* check FirstSheetAll */
#define IDC_UserAuthentication                1866 /* check UserAuthentication */
#define IDC_UserAuthenticationSetting         1867 /* button UserAuthenticationSetting */
#define IDC_DepartmentPassword_PARTNER        1868 /* partner of DepartmentPassword */
#define IDC_DepartmentPassword_PARTNER2       1869 /* partner of DepartmentPassword */
#define IDC_DepartmentName                    1870 /* edit DepartmentName */
#define IDC_PublicUser                        1871 /* radio UserAuthentication_RB = PublicUser */
#define IDC_RecipientUser                     1872 /* radio UserAuthentication_RB = RecipientUser */
#define IDC_RecipientUserName_PARTNER         1873 /* partner of RecipientUserName */
#define IDC_RecipientUserName                 1874 /* edit RecipientUserName */
#define IDC_DepartmentPassword                1875 /* edit DepartmentPassword */
#define IDC_DepartmentName_PARTNER            1876 /* partner of DepartmentName */
#define IDC_EmailAddress_PARTNER              1879 /* partner of EmailAddress */
#define IDC_EmailAddress                      1880 /* edit EmailAddress */
#define IDC_ColAdj_MatchBalance_PARTNER       1883 /* partner of ColAdj_MatchBalance */
#define IDC_ColAdj_MatchBalance               1884 /* combo ColAdj_MatchBalance */
#define IDC_ColAdj_ScreenSmooth_PARTNER       1885 /* partner of ColAdj_ScreenSmooth */
#define IDC_ColAdj_ScreenSmooth               1886 /* combo ColAdj_ScreenSmooth */
#define IDC_PrnPos_TopEdge                    1892 /* radio PrintPosition = PrnPos_TopEdge */
#define IDC_PrnPos_Center                     1893 /* radio PrintPosition = PrnPos_Center */
#define IDC_PrnPos_BackEdge                   1894 /* radio PrintPosition = PrnPos_BackEdge */
#define IDC_PrintPosition_PARTNER             1895 /* partner of PrintPosition */
#define IDC_PaperSettingAuto                  1898 /* button PaperSettingAuto */
#define IDC_DevStatusCopy                     1899 /* button DevStatusCopy */
#define IDC_EditEasy_Sharing                  1904 /* check EditEasy_Sharing */
#define IDC_EditEasy_Import                   1911 /* button EditEasy_Import */
#define IDC_INFO_EditEasy_1                   1927 /* first info icon of the edit presets dialog */
#define IDC_INFO_EditEasy_2                   1929 /* second info icon of the edit presets dialog */
#define IDC_INFO_SaveEasy                     1995 /* info icon of the save preset dialogs */
#define IDC_RecipientPassword                 2028 /* edit RecipientPassword */
#define IDC_DepartmentPassword_2              2029 /* edit DepartmentPassword */
#define IDC_DPE_DateTimeColor_PARTNER         2063 /* partner of DPE_DateTimeColor */
#define IDC_DPE_DateTimeColor                 2064 /* combo DPE_DateTimeColor */
#define IDC_DPE_PageNumColor_PARTNER          2079 /* partner of DPE_PageNumColor */
#define IDC_DPE_PageNumColor                  2080 /* combo DPE_PageNumColor */
#define IDC_CPE_CP_Color_PARTNER_2            2091 /* partner of CPE_CP_Color */
#define IDC_CPE_CP_Color_2                    2092 /* combo CPE_CP_Color */
#define IDC_CPE_SS_Color_PARTNER              2104 /* partner of CPE_SS_Color */
#define IDC_CPE_SS_Color                      2105 /* combo CPE_SS_Color */
#define IDC_DateTime                          2113 /* check DateTime */
#define IDC_PageNumber                        2114 /* check PageNumber */
#define IDC_DateTime_PARTNER                  2115 /* partner of DateTime */
#define IDC_HeaderFooter_PARTNER2             2116 /* partner of HeaderFooter */
#define IDC_PaperArrangement_PARTNER          2117 /* partner of PaperArrangement */
#define IDC_PaperArrangement                  2118 /* combo PaperArrangement */
#define IDC_BoxFileName_PARTNER               2119 /* partner of BoxFileName */
#define IDC_CPE_DistributionNumber            2135 /* check CPE_DistributionNumber */
#define IDC_CPE_DistributionNumber_PARTNER    2137 /* partner of CPE_DistributionNumber */
#define IDC_CPE_DistributionNumber_PARTNER2   2138 /* partner of CPE_DistributionNumber */
#define IDC_CPE_CompositeMethod_PARTNER       2146 /* partner of CPE_CompositeMethod */
#define IDC_CPE_CopyProtect                   2147 /* radio CPE_CompositeMethod = CPE_CopyProtect */
#define IDC_CPE_Stamp                         2148 /* radio CPE_CompositeMethod = CPE_Stamp */
#define IDC_CPE_CP_Color_PARTNER              2156 /* partner of CPE_CP_Color */
#define IDC_CPE_CP_Color                      2157 /* combo CPE_CP_Color */
#define IDC_AuthenticationSetting             2170 /* button AuthenticationSetting */
#define IDC_RecipientPassword_2               2173 /* edit RecipientPassword */
#define IDC_AuthenticationSVSetting           2174 /* button AuthenticationSVSetting */
#define IDC_DepartmentPassword_3              2176 /* edit DepartmentPassword */
#define IDC_Verify                            2177 /* button Verify */
#define IDC_ServerSetting                     2179 /* combo ServerSetting */
#define IDC_TreeDomainName                    2181 /* edit TreeDomainName */
#define IDC_ExpenseCode                       2183 /* edit ExpenseCode */
#define IDC_ExpenseCodePassword               2185 /* edit ExpenseCodePassword */
#define IDC_EncryptionKey                     2187 /* check EncryptionKey */
#define IDC_EncryptionKey_op                  2188 /* edit EncryptionKey_op */
#define IDC_VerifyAuthentic                   2189 /* check VerifyAuthentic */
#define IDC_PopupAuthenticDlg                 2190 /* check PopupAuthenticDlg */
#define IDC_INFO_CopyProtect                  2191 /* info icon of CopyProtect */
#define IDC_INFO_DateTime                     2192 /* info icon of DateTime */
#define IDC_INFO_PageNumber                   2193 /* info icon of PageNumber */
#define IDC_INFO_HeaderFooter                 2194 /* info icon of HeaderFooter */
#define IDC_INFO_DPE_DateTime                 2195 /* info icon of DPE_DateTime */
#define IDC_INFO_DPE_PageNumStartPage         2196 /* info icon of DPE_PageNumStartPage */
#define IDC_INFO_AdhesiveBind                 2209 /* info icon of AdhesiveBind */
#define IDC_INFO_Combination                  2210 /* info icon of Combination */
#define IDC_INFO_Chapter                      2211 /* info icon of Chapter */
#define IDC_INFO_ImageShift                   2212 /* info icon of ImageShift */
#define IDC_INFO_Staple                       2213 /* info icon of Staple */
#define IDC_INFO_Staple_op                    2215 /* info icon of Staple_op */
#define IDC_INFO_HolePunch                    2216 /* info icon of HolePunch */
#define IDC_INFO_Watermark_1                  2217 /* first info icon of the watermark dialog */
#define IDC_INFO_Watermark_2                  2218 /* second info icon of the watermark dialog */
#define IDC_INFO_Watermark_3                  2219 /* third info icon of the watermark dialog */
#define IDC_INFO_BindingEdge                  2223 /* info icon of BindingEdge */
#define IDC_INFO_BindingShift                 2224 /* info icon of BindingShift */
#define IDC_INFO_CopyProtectEdit              2230 /* info icon of the copy-protect edit dialog */
#define IDC_PerPageNumber_PARTNER2            2234 /* partner of PerPageNumber */
#define IDC_INFO_DateTimeStamp                2236 /* info icon of the date/time and page-number stamp dialog */
#define IDC_DPE_DateTime                      2237 /* check DPE_DateTime */
#define IDC_DPE_DateTimePagetoPrint           2238 /* combo DPE_DateTimePagetoPrint */
#define IDC_DPE_PageNumber                    2239 /* check DPE_PageNumber */
#define IDC_DPE_PageNumStartPage              2240 /* edit DPE_PageNumStartPage */
#define IDC_DPE_PageNumStartNum               2241 /* edit DPE_PageNumStartNum */
#define IDC_INFO_JobOffset                    2242 /* info icon of JobOffset */
#define IDC_Point4Character                   2256 /* check Point4Character */
#define IDC_INFO_Point4Character              2257 /* info icon of Point4Character */
#define IDC_DiminBarcode                      2258 /* check DiminBarcode */
#define IDC_INFO_DiminBarcode                 2259 /* info icon of DiminBarcode */
#define IDC_INFO_Copies                       2260 /* info icon of Copies */
#define IDC_EMFSpool                          2266 /* check EMFSpool */
#define IDC_ColAdj_RGBProf_PARTNER            2267 /* partner of ColAdj_RGBProf */
#define IDC_ColAdj_RGBProf                    2268 /* combo ColAdj_RGBProf */
#define IDC_ColAdj_DestinationProf_PARTNER    2269 /* partner of ColAdj_DestinationProf */
#define IDC_ColAdj_DestinationProf            2270 /* combo ColAdj_DestinationProf */
#define IDC_ColAdj_SimulationProf_PARTNER     2272 /* partner of ColAdj_SimulationProf */
#define IDC_ColAdj_SimulationProf             2273 /* combo ColAdj_SimulationProf */
#define IDC_ColAdj_MatchPaperColor            2274 /* check ColAdj_MatchPaperColor */
#define IDC_ColAdj_Simu_CMYKGray_PARTNER      2275 /* partner of ColAdj_Simu_CMYKGray */
#define IDC_ColAdj_Simu_CMYKGray              2276 /* combo ColAdj_Simu_CMYKGray */
#define IDC_INFO_SaveBlankPaper               2279 /* info icon of SaveBlankPaper */
#define IDC_INFO_SelectColor                  2280 /* info icon of SelectColor */
#define IDC_PIFInsertPage_PARTNER             2289 /* partner of PIFInsertPage */
#define IDC_PIFInsertPage                     2290 /* edit PIFInsertPage */
#define IDC_PIFInsertPage_PARTNER2            2291 /* partner of PIFInsertPage */
#define IDC_PIFInsertPage_PARTNER3            2292 /* partner of PIFInsertPage */
#define IDC_PIBInsertPage_PARTNER             2293 /* partner of PIBInsertPage */
#define IDC_PIBInsertPage                     2294 /* edit PIBInsertPage */
#define IDC_PIBInsertPage_PARTNER2            2295 /* partner of PIBInsertPage */
#define IDC_PIBInsertPage_PARTNER3            2296 /* partner of PIBInsertPage */
#define IDC_PerPageInsertPage_PARTNER         2299 /* partner of PerPageInsertPage */
#define IDC_PerPageInsertPage                 2300 /* edit PerPageInsertPage */
#define IDC_PerPageInsertPage_PARTNER2        2301 /* partner of PerPageInsertPage */
#define IDC_PerPageInsertPage_PARTNER3        2302 /* partner of PerPageInsertPage */
#define IDC_PerfectBinding                    2304 /* check PerfectBinding */
#define IDC_SetPerfectBinding                 2305 /* button SetPerfectBinding */
#define IDC_TABImageShift                     2306 /* check TABImageShift */
#define IDC_SetTABImageShift                  2307 /* button SetTABImageShift */
#define IDC_PBCoverMode_PARTNER               2310 /* partner of PBCoverMode */
#define IDC_PBCoverMode                       2311 /* combo PBCoverMode */
#define IDC_PBCoverTray_PARTNER               2312 /* partner of PBCoverTray */
#define IDC_PBCoverTray                       2313 /* combo PBCoverTray */
#define IDC_PBCoverDuplex                     2314 /* check PBCoverDuplex */
#define IDC_INFO_PBCoverMode                  2315 /* info icon of PBCoverMode */
#define IDC_PBCoverTriming                    2316 /* check PBCoverTriming */
#define IDC_INFO_PBCoverTray                  2317 /* info icon of PBCoverTray */
#define IDC_PBSpinWidth_PARTNER               2318 /* partner of PBSpinWidth */
#define IDC_PBSpinWidth                       2319 /* edit PBSpinWidth */
#define IDC_PBSpinWidth_PARTNER2              2320 /* partner of PBSpinWidth */
#define IDC_PBSpinWidth_PARTNER3              2321 /* partner of PBSpinWidth */
#define IDC_TABImageShiftValue_PARTNER        2324 /* partner of TABImageShiftValue */
#define IDC_TABImageShiftValue                2325 /* edit TABImageShiftValue */
#define IDC_TABImageShiftValue_PARTNER2       2326 /* partner of TABImageShiftValue */
#define IDC_TABImageShiftValue_PARTNER3       2327 /* partner of TABImageShiftValue */
#define IDC_Numbering                         2338 /* check Numbering */
#define IDC_NumberingDetail                   2339 /* button NumberingDetail */
#define IDC_INFO_Numbering                    2340 /* info icon of Numbering */
#define IDC_NME_Density_PARTNER               2341 /* partner of NME_Density */
#define IDC_NME_Density                       2342 /* combo NME_Density */
#define IDC_INFO_Smoothing                    2343 /* info icon of Smoothing */
#define IDC_Smoothing                         2344 /* check Smoothing */
#define IDC_Smoothing_op                      2345 /* combo Smoothing_op */
#define IDC_INFO_Dnst_DraftPrint              2349 /* info icon of Dnst_DraftPrint */
#define IDC_Dnst_DraftPrint                   2350 /* check Dnst_DraftPrint */
#define IDC_INFO_Thinning                     2351 /* info icon of Thinning */
#define IDC_Thinning                          2352 /* check Thinning */
#define IDC_Thinning_op                       2353 /* combo Thinning_op */
#define IDC_INFO_PrintWithBlack               2354 /* info icon of PrintWithBlack */
#define IDC_PrintWithBlack                    2355 /* check PrintWithBlack */
#define IDC_PrintWithBlack_op                 2356 /* combo PrintWithBlack_op */
#define IDC_INFO_Watermark_4                  2368 /* fourth info icon of the watermark dialog */
#define IDC_FullBleed                         2500 /* check FullBleed */
#define IDC_INFO_EmailNotify                  2501 /* info icon of EmailNotify */
#define IDC_INFO_OptionSetting                2502 /* info icon of OptionSetting */
#define IDC_INFO_EMFSpool                     2503 /* info icon of EMFSpool */
#define IDC_INFO_AuthenticationSetting        2504 /* info icon of AuthenticationSetting */
#define IDC_Img_Edge                          2509 /* check Img_Edge */
#define IDC_Text_Edge                         2510 /* check Text_Edge */
#define IDC_Graph_Edge                        2511 /* check Graph_Edge */
#define IDC_INFO_Img_Edge                     2513 /* info icon of Img_Edge */
#define IDC_INFO_Text_Edge                    2514 /* info icon of Text_Edge */
#define IDC_INFO_Graph_Edge                   2515 /* info icon of Graph_Edge */
#define IDC_INFO_PerPageNumber                2532 /* info icon of PerPageNumber */
#define IDC_INFO_Ovl_Create                   2533 /* info icon of Ovl_Create */
#define IDC_INFO_PerPageCaption               2538 /* info icon of PerPageCaption */
#define IDC_INFO_NME_Type                     2539 /* info icon of NME_Type */
#define IDC_INFO_NME_Color                    2542 /* info icon of NME_Color */
#define IDC_INFO_ImageCompression             2544 /* info icon of ImageCompression */
#define IDC_INFO_Watermark_5                  2547 /* fifth info icon of the watermark dialog */
#define IDC_DPE_PageNumStartNum2Edit_PARTNER  2548 /* partner of DPE_PageNumStartNum2Edit */
#define IDC_DPE_PageNumStartNum2Edit_PARTNER2 2549 /* partner of DPE_PageNumStartNum2Edit */
#define IDC_DPE_PageNumStartNum2Edit          2550 /* button DPE_PageNumStartNum2Edit */
#define IDC_DPE_PN_PageNumFormat_PARTNER      2552 /* partner of DPE_PN_PageNumFormat */
#define IDC_DPE_PN_PageNumFormat              2553 /* combo DPE_PN_PageNumFormat */
#define IDC_DPE_PN_ChapterNum_PARTNER         2554 /* partner of DPE_PN_ChapterNum */
#define IDC_DPE_PN_ChapterNum                 2555 /* edit DPE_PN_ChapterNum */
#define IDC_DPE_PN_ChapterNum_PARTNER2        2556 /* partner of DPE_PN_ChapterNum */
#define IDC_DPE_PN_ChapterNum_PARTNER3        2557 /* partner of DPE_PN_ChapterNum */
#define IDC_INFO_PageNumStart_1               2558 /* first info icon of the page-number start dialog */
#define IDC_INFO_PageNumStart_2               2563 /* second info icon of the page-number start dialog */
#define IDC_FixSecurePrint                    2583 /* check FixSecurePrint */
#define IDC_INFO_FixSecurePrint               2584 /* info icon of FixSecurePrint */
#define IDC_PopupUserSettingDlg               2585 /* check PopupUserSettingDlg */
#define IDC_INFO_PopupUserSettingDlg          2586 /* info icon of PopupUserSettingDlg */
#define IDC_INFO_FullBleed                    2600 /* info icon of FullBleed */
#define IDC_DPE_Numbering                     2602 /* check DPE_Numbering */
#define IDC_INFO_DPE_Numbering                2603 /* info icon of DPE_Numbering */
#define IDC_DPE_NumberingStartNum_PARTNER     2604 /* partner of DPE_NumberingStartNum */
#define IDC_DPE_NumberingStartNum             2605 /* edit DPE_NumberingStartNum */
#define IDC_DPE_NumberingStartNum_PARTNER2    2606 /* partner of DPE_NumberingStartNum */
#define IDC_DPE_Numbering_PagetoPrint_PARTNER 2607 /* partner of DPE_Numbering_PagetoPrint */
#define IDC_DPE_Numbering_PagetoPrint         2608 /* combo DPE_Numbering_PagetoPrint */
#define IDC_DPE_NumberingColor_PARTNER        2609 /* partner of DPE_NumberingColor */
#define IDC_DPE_NumberingColor                2610 /* combo DPE_NumberingColor */
#define IDC_DPE_NumberingPosition_PARTNER     2611 /* partner of DPE_NumberingPosition */
#define IDC_DPE_NumberingPosition             2612 /* combo DPE_NumberingPosition */
#define IDC_Numbering_2                       2629 /* check Numbering */
#define IDC_INFO_Numbering_2                  2630 /* info icon of Numbering */
#define IDC_INFO_CropMark                     2631 /* info icon of CropMark */
#define IDC_CropMark                          2632 /* check CropMark */
#define IDC_CropMarkDetail                    2633 /* button CropMarkDetail */
#define IDC_CM_Position_PARTNER               2634 /* partner of CM_Position */
#define IDC_CM_Position                       2635 /* combo CM_Position */
#define IDC_CM_CornerType_PARTNER             2636 /* partner of CM_CornerType */
#define IDC_CM_CornerType                     2637 /* combo CM_CornerType */
#define IDC_INFO_CM_CornerType                2638 /* info icon of CM_CornerType */
#define IDC_CM_CornerLength_PARTNER           2639 /* partner of CM_CornerLength */
#define IDC_CM_CornerLength                   2640 /* edit CM_CornerLength */
#define IDC_CM_CornerLength_PARTNER2          2641 /* partner of CM_CornerLength */
#define IDC_CM_CornerLength_PARTNER3          2642 /* partner of CM_CornerLength */
#define IDC_INFO_CM_CornerLength              2643 /* info icon of CM_CornerLength */
#define IDC_CM_Offset                         2644 /* check CM_Offset */
#define IDC_CM_OffsetX_PARTNER                2645 /* partner of CM_OffsetX */
#define IDC_CM_OffsetX                        2646 /* edit CM_OffsetX */
#define IDC_CM_OffsetX_PARTNER2               2647 /* partner of CM_OffsetX */
#define IDC_CM_OffsetX_PARTNER3               2648 /* partner of CM_OffsetX */
#define IDC_CM_OffsetY_PARTNER                2649 /* partner of CM_OffsetY */
#define IDC_CM_OffsetY                        2650 /* edit CM_OffsetY */
#define IDC_CM_OffsetY_PARTNER2               2661 /* partner of CM_OffsetY */
#define IDC_CM_OffsetY_PARTNER3               2662 /* partner of CM_OffsetY */
#define IDC_CM_WithImposition_PARTNER         2663 /* partner of CM_WithImposition */
#define IDC_CM_WithImposition                 2664 /* combo CM_WithImposition */
#define IDC_INFO_CM_WithImposition            2665 /* info icon of CM_WithImposition */
#define IDC_CM_WithDuplex                     2666 /* check CM_WithDuplex */
#define IDC_INFO_CM_WithDuplex                2667 /* info icon of CM_WithDuplex */
#define IDC_ENTRY_NAME_SELECT                 3010 /* the Entry Name Select button */
#define IDC_ENTRY_NAME_IN_TRAY                3014 /* the entry paper names of the input tray */
#define IDC_ENTRY_NAME_PB_COVER_TRAY          3017 /* the entry paper names of the perfect-binding cover tray */
#define IDC_ENTRY_NAME_FRONT_COVER_TRAY       3020 /* the entry paper names of the front cover tray */
#define IDC_ENTRY_NAME_BACK_COVER_TRAY        3023 /* the entry paper names of the back cover tray */
#define IDC_Overlay_Switch_PARTNER            3103 /* partner of Overlay_Switch */
#define IDC_Overlay_Switch                    3104 /* combo Overlay_Switch */
#define IDC_INFO_Overlay_Switch               3105 /* info icon of Overlay_Switch */
#define IDC_Ovl_hostDevice_Info               3107 /* button Ovl_hostDevice_Info */
#define IDC_DevOvlSurfacePrint                3114 /* check DevOvlSurfacePrint */
#define IDC_DevOvlSurfaceSelName_PARTNER      3115 /* partner of DevOvlSurfaceSelName */
#define IDC_DevOvlSurfaceSelName              3116 /* combo DevOvlSurfaceSelName */
#define IDC_DevOvlSurfaceSelColor_PARTNER     3118 /* partner of DevOvlSurfaceSelColor */
#define IDC_DevOvlSurfaceSelColor             3119 /* combo DevOvlSurfaceSelColor */
#define IDC_DevOvlSurfaceSelDensity_PARTNER   3120 /* partner of DevOvlSurfaceSelDensity */
#define IDC_DevOvlSurfaceSelDensity           3121 /* edit DevOvlSurfaceSelDensity */
#define IDC_DevOvlSurfaceSelDensity_PARTNER2  3122 /* partner of DevOvlSurfaceSelDensity */
#define IDC_DevOvlSurfaceSelPlacement_PARTNER 3124 /* partner of DevOvlSurfaceSelPlacement */
#define IDC_DevOvlSurfaceSelPlacement         3125 /* combo DevOvlSurfaceSelPlacement */
#define IDC_DevOvlBackPrint                   3126 /* check DevOvlBackPrint */
#define IDC_DevOvlBackSelName_PARTNER         3127 /* partner of DevOvlBackSelName */
#define IDC_DevOvlBackSelName                 3128 /* combo DevOvlBackSelName */
#define IDC_DevOvlBackSelColor_PARTNER        3130 /* partner of DevOvlBackSelColor */
#define IDC_DevOvlBackSelColor                3131 /* combo DevOvlBackSelColor */
#define IDC_DevOvlBackSelDensity_PARTNER      3132 /* partner of DevOvlBackSelDensity */
#define IDC_DevOvlBackSelDensity              3133 /* edit DevOvlBackSelDensity */
#define IDC_DevOvlBackSelDensity_PARTNER2     3134 /* partner of DevOvlBackSelDensity */
#define IDC_DevOvlBackSelPlacement_PARTNER    3136 /* partner of DevOvlBackSelPlacement */
#define IDC_DevOvlBackSelPlacement            3137 /* combo DevOvlBackSelPlacement */
#define IDC_DevOvlSameSurface                 3138 /* check DevOvlSameSurface */
#define IDC_DevOvlPages_PARTNER               3139 /* partner of DevOvlPages */
#define IDC_DevOvlPages                       3140 /* combo DevOvlPages */
#define IDC_INFO_PrintPositionSetting         3145 /* info icon of PrintPositionSetting */
#define IDC_DEFAULT_MEDIA_TYPE                3150 /* the Default Media Type button */
#define IDC_AutoTrapping                      3156 /* check AutoTrapping */
#define IDC_BlackOverPrint                    3157 /* check BlackOverPrint */
#define IDC_BlackOverPrint_op                 3158 /* combo BlackOverPrint_op */
#define IDC_Ovl_OtherPages                    3168 /* check Ovl_OtherPages */
#define IDC_Ovl_OtherPages_PARTNER            3169 /* partner of Ovl_OtherPages */
#define IDC_CopyProtect_op                    3175 /* combo CopyProtect_op */
#define IDC_INFO_CopyProtect_op               3176 /* info icon of CopyProtect_op */
#define IDC_INFO_CSE_Password                 3179 /* info icon of CSE_Password */
#define IDC_CSE_String                        3180 /* check CSE_String */
#define IDC_CSE_String_op                     3181 /* combo CSE_String_op */
#define IDC_INFO_CSE_DistributionNumber       3187 /* info icon of CSE_DistributionNumber */
#define IDC_CSE_DistributionNumber            3188 /* check CSE_DistributionNumber */
#define IDC_CSE_TextAngle_PARTNER             3194 /* partner of CSE_TextAngle */
#define IDC_CSE_TextAngle                     3195 /* combo CSE_TextAngle */
#define IDC_INFO_CSE_CP_Color                 3198 /* info icon of CSE_CP_Color */
#define IDC_CSE_CP_Color_PARTNER              3199 /* partner of CSE_CP_Color */
#define IDC_CSE_CP_Color                      3200 /* combo CSE_CP_Color */
#define IDC_INFO_CSE_Detail                   3202 /* info icon of the copy-guard detail page */
#define IDC_CSE_CP_Placement_PARTNER          3203 /* partner of CSE_CP_Placement */
#define IDC_CSE_CP_Placement                  3204 /* combo CSE_CP_Placement */
#define IDC_INFO_CSE_CP_Pattern               3205 /* info icon of CSE_CP_Pattern */
#define IDC_INFO_CSE_CP_Effect                3208 /* info icon of CSE_CP_Effect */
#define IDC_CSE_CP_Effect_PARTNER             3209 /* partner of CSE_CP_Effect */
#define IDC_CSE_CP_Effect                     3210 /* combo CSE_CP_Effect */
#define IDC_CSE_CP_Color_PARTNER_2            3211 /* partner of CSE_CP_Color */
#define IDC_CSE_CP_Color_2                    3212 /* combo CSE_CP_Color */
#define IDC_INFO_CopyProtectColor_1           3213 /* first info icon of the copy-protect colour dialog */
#define IDC_CSE_CP_Density_PARTNER            3214 /* partner of CSE_CP_Density */
#define IDC_CSE_CP_Density_PARTNER3           3215 /* partner of CSE_CP_Density */
#define IDC_CSE_CP_Density                    3216 /* edit CSE_CP_Density */
#define IDC_CSE_CP_Density_PARTNER2           3217 /* partner of CSE_CP_Density */
#define IDC_INFO_CopyProtectColor_2           3221 /* second info icon of the copy-protect colour dialog */
#define IDC_MediaType_WeightUnitDoc_PARTNER   3252 /* partner of MediaType_WeightUnitDoc */
#define IDC_MediaType_WeightUnitDoc           3253 /* combo MediaType_WeightUnitDoc */
#define IDC_MediaType_WeightUnitDoc_PARTNER2  3254 /* partner of MediaType_WeightUnitDoc */
#define IDC_MediaType_WeightUnitDev           3256 /* combo MediaType_WeightUnitDev */
#define IDC_INFO_DevOvlSurfaceDensity         3259 /* info icon of the surface density row */
#define IDC_INFO_DevOvlBackDensity            3260 /* info icon of the back density row */
#define IDC_INFO_CSE_TextAngle                3261 /* info icon of CSE_TextAngle */
#define IDC_VXLKDrvUserPassword_PARTNER       3281 /* partner of VXLKDrvUserPassword */
#define IDC_VXLKDrvUserPassword               3282 /* edit VXLKDrvUserPassword */
#define IDC_INFO_VXLKDrvUserPassword          3283 /* info icon of VXLKDrvUserPassword */
#define IDC_INFO_Overlay_Shared               3286 /* info icon of Overlay_Shared */
#define IDC_Overlay_Shared                    3287 /* check Overlay_Shared */
#define IDC_INFO_OverlayInfo_3                3289 /* third info icon of the overlay information dialog */
#define IDC_PBCoverGlossyMode                 3297 /* check PBCoverGlossyMode */
#define IDC_FullBleed_PostCard                3299 /* check FullBleed_PostCard */
#define IDC_INFO_FullBleed_PostCard           3300 /* info icon of FullBleed_PostCard */
#define IDC_FRONT_COVER_PAPER_PROFILE         3307 /* the paper profile of the front cover */
#define IDC_INFO_FCover_PaperProfile          3308 /* info icon of FCover_PaperProfile */
#define IDC_BACK_COVER_PAPER_PROFILE          3310 /* the paper profile of the back cover */
#define IDC_INFO_BCover_PaperProfile          3311 /* info icon of BCover_PaperProfile */
#define IDC_PB_COVER_PAPER_PROFILE            3324 /* the paper profile of the perfect-binding cover */
#define IDC_UserPaper_Unit_PARTNER_2          3335 /* partner of UserPaper_Unit */
#define IDC_UserPaper_MM_2                    3336 /* radio UserPaper_Unit = UserPaper_MM */
#define IDC_UserPaper_Inch_2                  3337 /* radio UserPaper_Unit = UserPaper_Inch */
#define IDC_IN_TRAY_PAPER_PROFILE             3339 /* the paper profile of the input tray */
#define IDC_INFO_PaperProfile                 3340 /* info icon of PaperProfile */
#define IDC_Outline                           3341 /* button Outline */
#define IDC_Outline_PARTNER                   3342 /* partner of Outline */
#define IDC_Thinning_2                        3344 /* check Thinning */
#define IDC_INFO_Thinning_2                   3345 /* info icon of Thinning */
#define IDC_EdgeType                          3346 /* check EdgeType */
#define IDC_INFO_EdgeType                     3347 /* info icon of EdgeType */
#define IDC_INFO_OutlineArea                  3348 /* info icon of OutlineArea */
#define IDC_OutlineArea_PARTNER               3349 /* partner of OutlineArea */
#define IDC_OutlineArea                       3350 /* combo OutlineArea */
#define IDC_INFO_FeedDirection                3351 /* info icon of FeedDirection */
#define IDC_FeedDirection_PARTNER             3352 /* partner of FeedDirection */
#define IDC_FeedDirection                     3353 /* combo FeedDirection */
#define IDC_TabPaperEjection                  3355 /* check TabPaperEjection */
#define IDC_HDDSave                           3358 /* combo HDDSave */
#define IDC_ImgShiftPOD_Precision             3378 /* check ImgShiftPOD_Precision */
#define IDC_ImgShiftPOD_FrontI_PARTNER        3380 /* partner of ImgShiftPOD_FrontI */
#define IDC_ImgShiftPOD_BackI_PARTNER         3381 /* partner of ImgShiftPOD_BackI */
#define IDC_ImgShiftPOD_FrontI                3384 /* edit ImgShiftPOD_FrontI */
#define IDC_ImgShiftPOD_BackI                 3385 /* edit ImgShiftPOD_BackI */
#define IDC_ImgShiftPOD_FrontI_PARTNER2       3386 /* partner of ImgShiftPOD_FrontI */
#define IDC_ImgShiftPOD_BackI_PARTNER2        3387 /* partner of ImgShiftPOD_BackI */
#define IDC_ImgShiftPOD_FrontI_PARTNER3       3388 /* partner of ImgShiftPOD_FrontI */
#define IDC_ImgShiftPOD_BackI_PARTNER3        3389 /* partner of ImgShiftPOD_BackI */
#define IDC_ColAdj_ColConf_PARTNER            3392 /* partner of ColAdj_ColConf */
#define IDC_ColAdj_ColConf                    3393 /* combo ColAdj_ColConf */
#define IDC_INFO_ColAdj_ColConf               3394 /* info icon of ColAdj_ColConf */
#define IDC_ColAdj_ScrImage_PARTNER           3396 /* partner of ColAdj_ScrImage */
#define IDC_ColAdj_ScrImage                   3397 /* combo ColAdj_ScrImage */
#define IDC_CCD_RGBDevLink                    3401 /* button CCD_RGBDevLink */
#define IDC_CCD_RGBRender                     3402 /* button CCD_RGBRender */
#define IDC_CCD_DevStatusCopy                 3403 /* button CCD_DevStatusCopy */
#define IDC_CCD_RGBConv_PARTNER               3404 /* partner of CCD_RGBConv */
#define IDC_CCD_RGBConv                       3405 /* combo CCD_RGBConv */
#define IDC_CCD_RGBRender_Text_PARTNER        3406 /* partner of CCD_RGBRender_Text */
#define IDC_INFO_ColAdj_ScrImage              3407 /* info icon of ColAdj_ScrImage */
#define IDC_CCD_RGBRender_Text                3408 /* combo CCD_RGBRender_Text */
#define IDC_INFO_ColAdj_ScrTextGraph          3409 /* info icon of ColAdj_ScrTextGraph */
#define IDC_CCD_SelectDestProf_PARTNER        3410 /* partner of CCD_SelectDestProf */
#define IDC_CCD_SelectDestProf                3411 /* combo CCD_SelectDestProf */
#define IDC_CCD_RGBDevLink_Img_PARTNER        3412 /* partner of CCD_RGBDevLink_Img */
#define IDC_CCD_RGBDevLink_Img                3413 /* combo CCD_RGBDevLink_Img */
#define IDC_CCD_RGBDevLink_Graph_PARTNER      3414 /* partner of CCD_RGBDevLink_Graph */
#define IDC_CCD_RGBDevLink_Graph              3415 /* combo CCD_RGBDevLink_Graph */
#define IDC_CCD_AltCol                        3416 /* check CCD_AltCol */
#define IDC_INFO_CCD_AltCol                   3417 /* info icon of CCD_AltCol */
#define IDC_CCD_DestProfMethod_PARTNER        3419 /* partner of CCD_DestProfMethod */
#define IDC_CCD_DestProfMethod                3420 /* combo CCD_DestProfMethod */
#define IDC_CCD_RGBDevLink_Text               3421 /* combo CCD_RGBDevLink_Text */
#define IDC_CCD_ToneCrv                       3422 /* combo CCD_ToneCrv */
#define IDC_CCD_RGBDevLink_Text_PARTNER       3423 /* partner of CCD_RGBDevLink_Text */
#define IDC_CCD_ToneCrv_PARTNER               3424 /* partner of CCD_ToneCrv */
#define IDC_CCD_RGBRender_Graph_PARTNER       3425 /* partner of CCD_RGBRender_Graph */
#define IDC_CCD_RGBRender_Graph               3426 /* combo CCD_RGBRender_Graph */
#define IDC_CCD_RGBRender_Img_PARTNER         3427 /* partner of CCD_RGBRender_Img */
#define IDC_CCD_RGBRender_Img                 3428 /* combo CCD_RGBRender_Img */
#define IDC_CCD_RGBSrcProf_PARTNER            3429 /* partner of CCD_RGBSrcProf */
#define IDC_CCD_RGBSrcProf                    3430 /* combo CCD_RGBSrcProf */
#define IDC_INFO_CCD_RGBDevLink               3431 /* info icon of CCD_RGBDevLink */
#define IDC_INFO_CCD_RGBDevLink_Img           3432 /* info icon of CCD_RGBDevLink_Img */
#define IDC_INFO_CCD_RGBDevLink_Graph         3433 /* info icon of CCD_RGBDevLink_Graph */
#define IDC_INFO_CCD_RGBDevLink_Text          3434 /* info icon of CCD_RGBDevLink_Text */
#define IDC_INFO_CCD_ToneCrv                  3435 /* info icon of CCD_ToneCrv */
#define IDC_INFO_CCD_SelectDestProf           3436 /* info icon of CCD_SelectDestProf */
#define IDC_INFO_CCD_DestProfMethod           3437 /* info icon of CCD_DestProfMethod */
#define IDC_INFO_CCD_RGBRender_Text           3438 /* info icon of CCD_RGBRender_Text */
#define IDC_INFO_CCD_RGBRender_Graph          3439 /* info icon of CCD_RGBRender_Graph */
#define IDC_INFO_CCD_RGBRender_Img            3440 /* info icon of CCD_RGBRender_Img */
#define IDC_INFO_CCD_RGBRender                3441 /* info icon of CCD_RGBRender */
#define IDC_INFO_CCD_RGBSrcProf               3442 /* info icon of CCD_RGBSrcProf */
#define IDC_INFO_CCD_RGBConv                  3443 /* info icon of CCD_RGBConv */
#define IDC_ColAdj_ScrTextGraph_PARTNER       3444 /* partner of ColAdj_ScrTextGraph */
#define IDC_ColAdj_ScrTextGraph               3445 /* combo ColAdj_ScrTextGraph */
#define IDC_INFO_ColAdj_ToneCrv               3446 /* info icon of ColAdj_ToneCrv */
#define IDC_ColAdj_ToneCrv_PARTNER            3447 /* partner of ColAdj_ToneCrv */
#define IDC_ColAdj_ToneCrv                    3448 /* combo ColAdj_ToneCrv */
#define IDC_ColAdj_DevStatusCopy              3449 /* button ColAdj_DevStatusCopy */
#define IDC_ColAdj_RefreshOption              3450 /* button ColAdj_RefreshOption */
#define IDC_ColAdj_ColConf_Detail             3451 /* button ColAdj_ColConf_Detail */
#define IDC_INFO_TABImageShift                3454 /* info icon of TABImageShift */
#define IDC_INFO_PBCoverGlossyMode            3461 /* info icon of PBCoverGlossyMode */
#define IDC_INFO_CM_OffsetX                   3462 /* info icon of CM_OffsetX */
#define IDC_INFO_PerPageInsertPage            3463 /* info icon of PerPageInsertPage */

/* Overlay form file dialog: the form-name label and edit of the child template */
#define IDC_OvlCreate_FormName_PARTNER        1282 /* label OvlCreate_FormName / OvlImport_FormName */
#define IDC_OvlCreate_FormName                1281 /* edit of the form name */

/* Watermark dialog (IDD_WATERMARK): its groups, list buttons and density labels */
#define IDC_WM_Current                        1450 /* group WM_Current */
#define IDC_WM_Position                       1441 /* group WM_Position */
#define IDC_WM_Up                             1679 /* button WM_Up: move the watermark up the list */
#define IDC_WM_Down                           1680 /* button WM_Down: move the watermark down the list */
#define IDC_WM_TextDensity_PARTNER            1385 /* label WM_TextDensity of the density trackbar */
#define IDC_WM_TextDensity_PARTNER2           1694 /* label WM_DensityLight at the light end of the trackbar */
#define IDC_WM_TextDensity_PARTNER3           1695 /* label WM_DensityThick at the thick end of the trackbar */

/* Copy-protect edit dialog (IDD_COPY_PROTECT_EDIT): the controls of its two pages */
#define IDC_CPE_Type                          2127 /* CPE_Type, print-item page */
#define IDC_CPE_String                        2128 /* check CPE_String: print a stamp text */
#define IDC_CPE_DateTime                      2130 /* check CPE_DateTime */
#define IDC_CPE_DateTimeFormat                2131 /* CPE_DateTimeFormat */
#define IDC_CPE_DateTimeEdit                  2133 /* button CPE_DateTimeEdit: date/time format */
#define IDC_CPE_SerialNumber                  2134 /* check CPE_SerialNumber */
#define IDC_CPE_StartNumber                   2136 /* CPE_StartNumber */
#define IDC_CPE_JobNumber                     2139 /* check CPE_JobNumber */
#define IDC_CPE_TextSetting                   2140 /* CPE_TextSetting */
#define IDC_CPE_TextSize_PARTNER              2141 /* CPE_TextSize, beside the pattern-size combo */
#define IDC_CPE_TextAngle_PARTNER             2143 /* CPE_TextAngle, beside the angle combo (always hidden) */
#define IDC_CPE_CopyProtectSetting            2149 /* CPE_CopyProtectSetting, composite page */
#define IDC_CPE_CP_Effect_PARTNER             2150 /* CPE_CP_Effect, beside the pattern combo */
#define IDC_CPE_CP_Placement_PARTNER          2152 /* CPE_CP_Placement, beside its combo (always hidden) */
#define IDC_CPE_CP_Pattern_PARTNER            2154 /* CPE_CP_Pattern, beside the back-pattern combo */
#define IDC_CPE_CP_DensitySetting             2158 /* button CPE_CP_DensitySetting: copy-protect colour and density */
#define IDC_CPE_StampSetting                  2159 /* CPE_StampSetting */
#define IDC_CPE_SS_Placement_PARTNER          2160 /* CPE_SS_Placement, beside its combo (always hidden) */
#define IDC_CPE_SS_DensitySetting             2164 /* button CPE_SS_DensitySetting: stamp colour and density */
#define IDC_CPE_RefreshOption                 2581 /* button CPE_RefreshOption, on both pages */

#endif
