/* The controls of the QXVLIBWS dialogs whose templates are not in the library yet, named once
   here beside its resource script from their display-string rows: grouped by the display-string
   table (the dialog) that gives their texts. A control that shows the text of a data-file key K
   is IDC_K; the label beside a control that has or will have the name IDC_K is IDC_K_PARTNER (with
   _2 when that name is taken by the label of another dialog). Controls these dialogs share with
   a dialog or page that has a template keep the name qxvlibws_ids.h, qxvlibws_ids_pages.h or
   qxvlibws_ids_popups.h gives them. Plain #defines only, as in qxvlibws_ids.h. */
#ifndef QXV_QXVLIBWS_IDS_DIALOGS_H
#define QXV_QXVLIBWS_IDS_DIALOGS_H

/* Second hint pairs: a hint text and the owner-drawn picture beside it, besides IDC_HINT_TEXT
   and IDC_HINT_IMAGE. The first pair serves the user setting dialog (IDD_USER_SETTING,
   IDD_USER_SETTING_2) and the colour-configuration tab page (IDD_COLOR_ADJUST_TAB1); the second
   the tone-curve tab page (IDD_COLOR_ADJUST_TAB2). */
#define IDC_HINT_IMAGE_2                         2228 /* owner-drawn picture (centred bitmap) */
#define IDC_HINT_TEXT_2                          2229 /* hint text beside IDC_HINT_IMAGE_2 */
#define IDC_HINT_IMAGE_3                         3452 /* owner-drawn picture (centred bitmap) */
#define IDC_HINT_TEXT_3                          3453 /* hint text beside IDC_HINT_IMAGE_3 */

/* Dlg_SaveEasySet */
#define IDC_SaveEasy_Name                        1900 /* shows "SaveEasy_Name" */
#define IDC_SaveEasy_Icon                        1902 /* shows "SaveEasy_Icon" */
#define IDC_SaveEasy_Comment                     1905 /* shows "SaveEasy_Comment" */

/* Dlg_SaveEasySet2 */
#define IDC_SaveEasy2_SelectAll                  1034 /* shows "SaveEasy2_SelectAll" */
#define IDC_SaveEasy2_CallItem                   1919 /* shows "SaveEasy2_CallItem" */
#define IDC_SaveEasy2_Paper                      1920 /* shows "SaveEasy2_Paper" */
#define IDC_SaveEasy2_Copies                     1921 /* shows "SaveEasy2_Copies" */
#define IDC_SaveEasy2_PaperTypeList              1922 /* shows "SaveEasy2_PaperTypeList" */
#define IDC_SaveEasy2_OverlayList                1923 /* shows "SaveEasy2_OverlayList" */
#define IDC_SaveEasy2_PerPageList                1924 /* shows "SaveEasy2_PerPageList" */
#define IDC_SaveEasy2_WMList                     1925 /* shows "SaveEasy2_WMList" */
#define IDC_SaveEasy2_WMPub                      1926 /* shows "SaveEasy2_WMPub" */
#define IDC_SaveEasy2_ColorProfile               1928 /* shows "SaveEasy2_ColorProfile" */

/* Dlg_EditEasySet */
#define IDC_EditEasy_Name                        1900 /* shows "EditEasy_Name" */
#define IDC_EditEasy_Icon                        1902 /* shows "EditEasy_Icon" */
#define IDC_EditEasy_Comment                     1905 /* shows "EditEasy_Comment" */
#define IDC_EditEasy_NameEdit                    1901 /* name edit beside IDC_EditEasy_Name (edit-field rule "SaveEasy_Name") */
#define IDC_EditEasy_CommentEdit                 1906 /* comment edit beside IDC_EditEasy_Comment (rule "SaveEasy_Comment") */
#define IDC_EditEasy_PresetList                  1907 /* the preset list (owner-drawn list box; item data the entry record) */
#define IDC_EditEasy_Up                          1908 /* shows "EditEasy_Up" */
#define IDC_EditEasy_Down                        1909 /* shows "EditEasy_Down" */
#define IDC_EditEasy_Del                         1910 /* shows "EditEasy_Del" */
#define IDC_EditEasy_Export                      1912 /* shows "EditEasy_Export" */
#define IDC_EditEasy_Option                      1913 /* shows "EditEasy_Option" */
#define IDC_EditEasy_ShowSetting                 1914 /* shows "EditEasy_ShowSetting" or "EditEasy_HideSetting" */
#define IDC_EditEasy_List                        1917 /* shows "EditEasy_List" */
#define IDC_EditEasy_Num                         1918 /* shows "EditEasy_Num" */

/* Dlg_EasySetOpt */
#define IDC_EasyOpt_SelectAll                    1034 /* shows "EasyOpt_SelectAll" */
#define IDC_EasyOpt_CallItem                     1919 /* shows "EasyOpt_CallItem" */
#define IDC_EasyOpt_Paper                        1920 /* shows "EasyOpt_Paper" */
#define IDC_EasyOpt_Copies                       1921 /* shows "EasyOpt_Copies" */
#define IDC_EasyOpt_PaperTypeList                1922 /* shows "EasyOpt_PaperTypeList" */
#define IDC_EasyOpt_OverlayList                  1923 /* shows "EasyOpt_OverlayList" */
#define IDC_EasyOpt_PerPageList                  1924 /* shows "EasyOpt_PerPageList" */
#define IDC_EasyOpt_WMList                       1925 /* shows "EasyOpt_WMList" */
#define IDC_EasyOpt_WMPub                        1926 /* shows "EasyOpt_WMPub" */
#define IDC_EasyOpt_ColorProfile                 1928 /* shows "EasyOpt_ColorProfile" */
#define IDC_EasyOpt_MyTabSetting                 3149 /* shows "EasyOpt_MyTabSetting" */

/* Dlg_ImportEasySet and Dlg_ExportEasySet */
#define IDC_ImportEasyFile_Name                  1900 /* shows "ImportEasyFile_Name" ("ExportEasyFile_Name" in the export) */
#define IDC_ImportEasyFile_Comment               1905 /* shows "ImportEasyFile_Comment" ("ExportEasyFile_Comment" in the export) */

/* Dlg_DefaultMediaType */
#define IDC_MediaInfo_PARTNER                    1845 /* label "MediaInfo" */

/* Dlg_MyTab_Setting */
#define IDC_MT_ControlList                       821 /* shows "MT_ControlList" */

/* PgBar_MyTab_Waiting */
#define IDC_MT_WaitingMessage                    841 /* shows "MT_WaitingMessage" */

/* Dlg_UserSetting */
#define IDC_BoxSave                              1415 /* shows "BoxSave" */
#define IDC_SecurePrintSetting                   1576 /* shows "SecurePrintSetting" */
#define IDC_HDDEngine                            3359 /* shows "HDDEngine" */
#define IDC_HDDContoller                         3360 /* shows "HDDContoller" */
#define IDC_PopupDocNameDlg                      3361 /* shows "PopupDocNameDlg" */
#define IDC_SecurePrintId_2                      1424 /* edit "SecurePrintId" (IDC_SecurePrintId is the page's) */
#define IDC_SecPassword_2                        2027 /* password edit "SecPassword" (IDC_SecPassword is the page's) */
#define IDC_BoxFileName_2                        1421 /* edit "BoxFileName" (IDC_BoxFileName is the page's) */
#define IDC_BoxNum_2                             1419 /* edit "BoxNum" (IDC_BoxNum is the page's) */

/* Dlg_DocFileName */
#define IDC_DocFileName_PARTNER                  3363 /* label "DocFileName" */
#define IDC_DocFileNameRange_PARTNER             3365 /* label "DocFileNameRange" */
#define IDC_DocFileName                          3364 /* edit "DocFileName" */

/* Dlg_AuthenticationSetting */
#define IDC_UserAuthentication_M                 2172 /* shows "UserAuthentication_M" */
#define IDC_AccountTrack_M                       2175 /* shows "AccountTrack_M" */

/* Dlg_AuthenticationSVSetting */
#define IDC_ServerSetting_DropList               2180 /* owner-drawn drop-down list of the servers beside IDC_ServerSetting */

/* Dlg_InterimAuthenticSetting */
#define IDC_InterimPublicUser                    999 /* shows "InterimPublicUser" */
#define IDC_InterimVerify                        2177 /* shows "InterimVerify" */

/* Dlg_HeaderFooter */
#define IDC_HF_DatePagetoPrint_PARTNER           1041 /* label "HF_DatePagetoPrint" */
#define IDC_HF_PrintPage                         1048 /* shows "HF_PrintPage" */
#define IDC_HF_StartPageRange                    1390 /* shows "HF_StartPageRange" */
#define IDC_HF_PageStartNumRange                 1392 /* shows "HF_PageStartNumRange" */
#define IDC_HF_DateTime                          1583 /* shows "HF_DateTime" */
#define IDC_HF_PageNumber                        1585 /* shows "HF_PageNumber" */
#define IDC_HF_StartPage                         1604 /* shows "HF_StartPage" */
#define IDC_HF_PageStartNumber                   1606 /* shows "HF_PageStartNumber" */

/* Dlg_HeaderFooterEdit */
#define IDC_HFE_DevSetting                       2243 /* shows "HFE_DevSetting" */
#define IDC_HFE_DistributionNumber               2246 /* shows "HFE_DistributionNumber" */
#define IDC_HFE_PrintHeader                      2247 /* shows "HFE_PrintHeader" */
#define IDC_HFE_PrintFooter                      2248 /* shows "HFE_PrintFooter" */
#define IDC_HFE_StartNumber                      2249 /* shows "HFE_StartNumber" */
#define IDC_HFE_DistributionNumEdit              2251 /* shows "HFE_DistributionNumEdit" */
#define IDC_HFE_PagetoPrint                      2252 /* shows "HFE_PagetoPrint" */
#define IDC_HFE_TextColor                        2254 /* shows "HFE_TextColor" */
#define IDC_HFE_HeaderPosition                   2564 /* shows "HFE_HeaderPosition" */
#define IDC_HFE_FooterPosition                   2566 /* shows "HFE_FooterPosition" */
#define IDC_HFE_RefreshOption                    2582 /* shows "HFE_RefreshOption" */

/* Dlg_CopyProtect */
#define IDC_CopyProtectType                      1719 /* shows "CopyProtectType" */
#define IDC_CP_Date                              1724 /* shows "CP_Date" */
#define IDC_CP_Time                              1725 /* shows "CP_Time" */
#define IDC_CP_Contrast                          1747 /* shows "CP_Contrast" */
#define IDC_CP_Density                           1749 /* shows "CP_Density" */

/* Dlg_CopyProtectEdit */
#define IDC_CPE_SS_Color_PARTNER_2               2162 /* label "CPE_SS_Color" */

/* Dlg_CopyProtectEdit_2 */
#define IDC_CPE_String_PARTNER                   2367 /* label "CPE_String" */

/* Dlg_CopyProtect2Edit */
#define IDC_CSE_PasswordRange_PARTNER            3171 /* label "CSE_PasswordRange" */
#define IDC_CopyProtect_op_PARTNER               3172 /* label "CopyProtect_op" */
#define IDC_CSE_Password_PARTNER                 3173 /* label "CSE_Password" */
#define IDC_CSE_DateTime                         3182 /* shows "CSE_DateTime" */
#define IDC_CSE_DateTimeFormat_PARTNER           3183 /* label "CSE_DateTimeFormat" */
#define IDC_CSE_DateTimeEdit                     3185 /* shows "CSE_DateTimeEdit" */
#define IDC_CSE_SerialNumber                     3186 /* shows "CSE_SerialNumber" */
#define IDC_CSE_StartNumber_PARTNER              3189 /* label "CSE_StartNumber" */
#define IDC_CSE_DistributionNumEdit              3191 /* shows "CSE_DistributionNumEdit" */
#define IDC_CSE_JobNumber                        3192 /* shows "CSE_JobNumber" */
#define IDC_CSE_RefreshOption                    3193 /* shows "CSE_RefreshOption" */
#define IDC_CSE_TextSize_PARTNER                 3196 /* label "CSE_TextSize" */
#define IDC_CSE_CP_ColorSetting                  3201 /* shows "CSE_CP_ColorSetting" */
#define IDC_CSE_CP_Pattern_PARTNER               3206 /* label "CSE_CP_Pattern" */
#define IDC_CSE_Password                         3174 /* password edit "CSE_Password" */

/* Dlg_ManageOvlForm */
#define IDC_OvlForm_Available                    1562 /* shows "OvlForm_Available" */
#define IDC_OvlForm_DrvList                      1567 /* shows "OvlForm_DrvList" */
#define IDC_OvlForm_Edit                         1570 /* shows "OvlForm_Edit" */
#define IDC_OvlForm_AvailableView                1563 /* list view beside IDC_OvlForm_Available: forms on the printer not in the user's list */
#define IDC_OvlForm_DrvListView                  1568 /* list view beside IDC_OvlForm_DrvList: the user's registered forms */

/* Dlg_OverlayInfo */
#define IDC_Ovl_Browse                           1277 /* shows "Ovl_Browse" */
#define IDC_OvlInfo_Info                         1435 /* shows "OvlInfo_Info" */
#define IDC_Ovl_SelectForm                       2122 /* shows "Ovl_SelectForm" */
#define IDC_Ovl_PrintMethod                      2123 /* shows "Ovl_PrintMethod" */

/* Dlg_DevOverlayInfo */
#define IDC_DevOverlayInfoList_PARTNER           3109 /* label "DevOverlayInfoList" */
#define IDC_DevOvlGetDevInfo                     3111 /* shows "DevOvlGetDevInfo" */
#define IDC_DevOvlSurfaceDev                     3117 /* shows "DevOvlSurfaceDev" */
#define IDC_DevOvlBackDev                        3129 /* shows "DevOvlBackDev" */

/* Dlg_DevOvlDevFile */
#define IDC_DevOvlDevFileList_PARTNER            3142 /* label "DevOvlDevFileList" */

/* Dlg_DateTimePageEdit */
#define IDC_DPE_PageNumSkipPages_PARTNER         2573 /* label "DPE_PageNumSkipPages" */

/* Dlg_PageNumStartNum */
#define IDC_DPE_PageNumStartNumRange             1392 /* shows "DPE_PageNumStartNumRange" */
#define IDC_DPE_PN_Preview_PARTNER               2559 /* label "DPE_PN_Preview" */
#define IDC_DPE_PN_ChapterPreview_PARTNER        2561 /* label "DPE_PN_ChapterPreview" */
#define IDC_DPE_PN_Font_PARTNER                  2625 /* label "DPE_PN_Font" */
#define IDC_DPE_PN_FontSize_PARTNER              2627 /* label "DPE_PN_FontSize" */

/* Dlg_CPE_CP_ColorSetting */
#define IDC_CPE_CP_Density_PARTNER               2093 /* label "CPE_CP_Density" */
#define IDC_CPE_CP_Density_Light                 2097 /* shows "CPE_CP_Density_Light" */
#define IDC_CPE_CP_Density_Dark_PARTNER          2098 /* label "CPE_CP_Density_Dark" */
#define IDC_CPE_CP_Contrast                      2099 /* shows "CPE_CP_Contrast" */
#define IDC_CPE_CP_Contrast_Min                  2120 /* shows "CPE_CP_Contrast_Min" */
#define IDC_CPE_CP_Contrast_Max                  2121 /* shows "CPE_CP_Contrast_Max" */
#define IDC_CPE_CP_Density_0                     2568 /* shows "CPE_CP_Density_0" */
#define IDC_CPE_CP_Contrast_0                    2569 /* shows "CPE_CP_Contrast_0" */
#define IDC_CPE_CP_Density                       2095 /* edit "CPE_CP_Density" */

/* Dlg_CPE_SS_ColorSetting */
#define IDC_CPE_SS_Density_PARTNER               2106 /* label "CPE_SS_Density" */
#define IDC_CPE_SS_Density_Light                 2111 /* shows "CPE_SS_Density_Light" */
#define IDC_CPE_SS_Density_Dark_PARTNER          2112 /* label "CPE_SS_Density_Dark" */
#define IDC_CPE_SS_Density_0                     2570 /* shows "CPE_SS_Density_0" */
#define IDC_CPE_SS_Density                       2109 /* edit "CPE_SS_Density" */

/* Dlg_CSE_CP_ColorSetting */
#define IDC_CSE_CP_Density_0                     3218 /* shows "CSE_CP_Density_0" */
#define IDC_CSE_CP_Density_Light                 3219 /* shows "CSE_CP_Density_Light" */
#define IDC_CSE_CP_Density_Dark_PARTNER          3220 /* label "CSE_CP_Density_Dark" */
#define IDC_CSE_CP_Contrast                      3222 /* shows "CSE_CP_Contrast" */
#define IDC_CSE_CP_Contrast_Min                  3226 /* shows "CSE_CP_Contrast_Min" */
#define IDC_CSE_CP_Contrast_0                    3227 /* shows "CSE_CP_Contrast_0" */
#define IDC_CSE_CP_Contrast_Max                  3228 /* shows "CSE_CP_Contrast_Max" */

/* Dlg_DistributionNumEdit */
#define IDC_StartNumberPreview_PARTNER           2088 /* label "StartNumberPreview" */
#define IDC_StartNumber                          2165 /* shows "StartNumber" */
#define IDC_StartNumberRange                     2166 /* shows "StartNumberRange" */
#define IDC_StartNumber8DigitFix                 2167 /* shows "StartNumber8DigitFix" */
#define IDC_StartNumberRequireDigit              2168 /* shows "StartNumberRequireDigit" */

/* Dlg_ColorAdjust */
#define IDD_COLOR_ADJUST_MATCHING                147 /* "ColAdj_ColMatching" tab page of the colour adjustment dialog */
#define IDD_COLOR_ADJUST_BALANCE                 148 /* "ColAdj_ColBalance" tab page of the colour adjustment dialog */
#define IDD_COLOR_ADJUST_OTHER                   149 /* "ColAdj_ColOther" tab page of the colour adjustment dialog */
#define IDD_COLOR_ADJUST_EACH                    162 /* "ColAdj_ColEach" tab page of the colour adjustment dialog */
#define IDD_COLOR_ADJUST_ICC_PROFILE             189 /* "ColAdj_IccProf" tab page of the colour adjustment dialog */
#define IDC_Dnst_Density                         2357 /* shows "Dnst_Density" */
#define IDC_ColAdj_Scr                           3395 /* shows "ColAdj_Scr" */

/* Dlg_ColorSetting */
#define IDC_SimulationProf_PARTNER               1398 /* label "SimulationProf" */
#define IDC_DestinationProf_PARTNER              1408 /* label "DestinationProf" */
#define IDC_Text_RGBColorMatch_PARTNER           1465 /* label "Text_RGBColorMatch" */
#define IDC_Text_RGBGray_PARTNER                 1466 /* label "Text_RGBGray" */
#define IDC_Text_Halftone_PARTNER                1467 /* label "Text_Halftone" */
#define IDC_Img_RGBColorMatch_PARTNER            1468 /* label "Img_RGBColorMatch" */
#define IDC_Img_RGBGray_PARTNER                  1469 /* label "Img_RGBGray" */
#define IDC_Img_Halftone_PARTNER                 1471 /* label "Img_Halftone" */
#define IDC_Image                                1501 /* shows "Image" */
#define IDC_Img_RGBProf_PARTNER                  1502 /* label "Img_RGBProf" */
#define IDC_Text                                 1506 /* shows "Text" */
#define IDC_Text_RGBProf_PARTNER                 1507 /* label "Text_RGBProf" */
#define IDC_Graph_RGBProf_PARTNER                1511 /* label "Graph_RGBProf" */
#define IDC_Graph_RGBColorMatch_PARTNER          1514 /* label "Graph_RGBColorMatch" */
#define IDC_Graph_RGBGray_PARTNER                1517 /* label "Graph_RGBGray" */
#define IDC_Graph_Halftone_PARTNER               1520 /* label "Graph_Halftone" */
#define IDC_PSProfile                            1523 /* shows "PSProfile" */
#define IDC_Graph_Destination_PARTNER            1582 /* label "Graph_Destination" */
#define IDC_Text_Destination_PARTNER             1589 /* label "Text_Destination" */
#define IDC_Img_Destination_PARTNER              1597 /* label "Img_Destination" */
#define IDC_Simu_CMYKGray_PARTNER                1625 /* label "Simu_CMYKGray" */
#define IDC_PSProfile2                           1630 /* shows "PSProfile2" */
#define IDC_RGBProf_PARTNER                      1632 /* label "RGBProf" */

/* Dlg_ManageProfile */
#define IDC_Prof_Available                       1532 /* shows "Prof_Available" */
#define IDC_Prof_DrvList                         1537 /* shows "Prof_DrvList" */
#define IDC_Prof_Edit                            1541 /* shows "Prof_Edit" */
#define IDC_Prof_AvailableView                   1533 /* list view beside IDC_Prof_Available: profiles on the printer not in the user's list */
#define IDC_Prof_DrvListView                     1538 /* list view beside IDC_Prof_DrvList: the user's registered profiles */

/* Dlg_Outline */
#define IDC_OutlineSelect                        3343 /* shows "OutlineSelect" */

/* Dlg_ColorConfDetail */
#define IDC_CCD_Info                             3399 /* shows "CCD_Info" */

/* Dlg_Overlay_SharedFolder */
#define IDC_OSF_Folder_Edit_PARTNER              3290 /* label "OSF_Folder_Edit" */
#define IDC_OSF_Folder_Button                    3292 /* shows "OSF_Folder_Button" */

/* Dlg_Overlay_SharedFolderEdit */
#define IDC_OSFF_Folder_Select                   3293 /* shows "OSFF_Folder_Select" */

/* Dlg_PaperSourceTraySetting */
#define IDC_MediaType_Info_PARTNER               1845 /* label "MediaType_Info" */

/* Dlg_AcquisitionSetting */
#define IDC_DestCustomize                        1853 /* shows "DestCustomize" */
#define IDC_DestPrinterName_2                    1857 /* edit "DestPrinterName" (IDC_DestPrinterName is the radio button choosing it) */

/* Dlg_CopyProtectDrvEdit_Variant */
#define IDC_CPDE_String                          1683 /* shows "CPDE_String" */
#define IDC_CPDE_Font                            1685 /* shows "CPDE_Font" */

#endif
