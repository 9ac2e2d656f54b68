/* Controls of the stamp, overlay, colour, preset and authentication dialog templates that no
   other id header names: pictures, trackbars, labels and lists the dialog procedures find by id.
   Plain #defines only, as in qxvlibws_ids.h. */
#ifndef QXV_QXVLIBWS_IDS_TEMPLATES_H
#define QXV_QXVLIBWS_IDS_TEMPLATES_H

/* Dlg_Watermark */
#define IDC_WM_Density                           1675 /* trackbar of the grey level (monochrome models) */
#define IDC_WM_DensitySwatch                     1451 /* owner-drawn swatch of the grey level */
#define IDC_WM_Pos_X_LOW                         1698 /* scale label at the left end of the horizontal trackbar */
#define IDC_WM_Pos_X_HIGH                        1699 /* scale label at the right end of the horizontal trackbar */
#define IDC_WM_Pos_Y_HIGH                        1700 /* scale label at the top of the vertical trackbar */
#define IDC_WM_Pos_Y_LOW                         1701 /* scale label at the bottom of the vertical trackbar */
#define IDC_WM_Pos_X_PICTURE                     1439 /* owner-drawn picture beside the horizontal trackbar (with a tool tip) */
#define IDC_WM_Pos_Y_PICTURE                     1440 /* owner-drawn picture beside the vertical trackbar (with a tool tip) */
#define IDC_WM_PREVIEW                           1693 /* owner-drawn preview of the watermark on the page */

/* Dlg_DateTimePageEdit (the three layouts) */
#define IDC_DPE_DateTime_GROUP                   1703 /* the frame of the date and time rows */
#define IDC_DPE_PageNumber_GROUP                 1704 /* the frame of the page-number rows */
#define IDC_DPE_Numbering_GROUP                  2601 /* the frame of the numbering rows */
#define IDC_DPE_DateTimeFormat_PARTNER           2058 /* label "DPE_DateTimeFormat" */
#define IDC_DPE_DateTimeFormat                   2059 /* sample of the date and time format */
#define IDC_DPE_DateTimeEdit                     2060 /* button "DPE_DateTimeEdit": the date/time format dialog */
#define IDC_DPE_DateTimePosition_PARTNER         2065 /* label "DPE_DateTimePosition" */
#define IDC_DPE_DateTimePosition                 2066 /* owner-drawn combo of the date position */
#define IDC_DPE_PageNumPrintCover                2077 /* check "DPE_PageNumPrintCover": number the covers */
#define IDC_DPE_PageNumPrintCover_op             1051 /* combo of the covers numbered, or of the pages left without a number */
#define IDC_DPE_PageNumPosition_PARTNER          2081 /* label "DPE_PageNumPosition" */
#define IDC_DPE_PageNumPosition                  2082 /* owner-drawn combo of the page-number position */

/* Dlg_PageNumStartNum */
#define IDC_DPE_PN_Preview                       2560 /* sample of the page number */
#define IDC_DPE_PN_ChapterPreview                2562 /* the chapter-page text, read only */
#define IDC_DPE_PN_Font                          2626 /* combo of the page-number font */
#define IDC_DPE_PN_FontSize                      2628 /* combo of the page-number size */

/* Dlg_DistributionNumEdit */
#define IDC_StartNumber_EDIT                     2109 /* edit of the first distribution number */
#define IDC_StartNumber_UPDOWN                   2110 /* up-down of IDC_StartNumber_EDIT */
#define IDC_StartNumberPreview                   2169 /* sample of the distribution number */

/* Dlg_HeaderFooterEdit */
#define IDC_HFE_DevSetting_op                    2244 /* owner-drawn combo of the device header/footer setting */
#define IDC_HFE_DETAILS                          2245 /* list view of what the chosen device setting prints */
#define IDC_HFE_StartNumber_SAMPLE               2250 /* sample of the first distribution number */
#define IDC_HFE_PagetoPrint_op                   2253 /* combo of the pages that carry the header and footer */
#define IDC_HFE_TextColor_op                     2255 /* owner-drawn combo of the text colour */
#define IDC_HFE_HeaderPosition_op                2565 /* combo of the header position */
#define IDC_HFE_FooterPosition_op                2567 /* combo of the footer position */

/* Dlg_OverlayInfo (the three layouts) */
#define IDC_OvlInfo_TEXT                         1436 /* the details of the chosen form file, read only (first layout) */
#define IDC_OvlInfo_PREVIOUS                     1437 /* enabled while the chosen form has an entry before it */
#define IDC_OvlInfo_NEXT                         1438 /* enabled while the chosen form has an entry after it */
#define IDC_OvlInfo_TABLE                        3170 /* the details of both forms, a list view with a hidden header (second layout) */

/* Dlg_DevOverlayInfo */
#define IDC_DevOverlayInfoList                   3110 /* owner-drawn list view of what the printer reports of the chosen overlays */
#define IDC_DevOvlSurface_GROUP                  3112 /* the frame of the surface rows */
#define IDC_DevOvlBack_GROUP                     3113 /* the frame of the back rows */
#define IDC_DevOvlSurfaceSelDensity_PARTNER3     3123 /* range of the surface density */
#define IDC_DevOvlBackSelDensity_PARTNER3        3135 /* range of the back density */

/* Dlg_DevOvlDevFile */
#define IDC_DevOvlDevFileList                    3143 /* owner-drawn list view of the printer's overlays */

/* Dlg_Overlay_SharedFolder and Dlg_Overlay_SharedFolderEdit */
#define IDC_OSF_Folder_EDIT                      3291 /* edit of the shared folder */
#define IDC_OSFF_Folder_PATH                     3294 /* the folder chosen in the browser */

/* Blank-page ratio */
#define IDC_ChkBlankRatio_PARTNER                2599 /* label of IDC_ChkBlankRatio_op */

/* Dlg_CopyProtect */
#define IDC_CP_Color_PARTNER                     1731 /* label of IDC_CP_Color */
#define IDC_CP_Pattern_PARTNER                   1732 /* label of IDC_CP_Pattern */
#define IDC_CP_PatternSize_PARTNER               1736 /* label of IDC_CP_PatternSize */
#define IDC_CP_Contrast_TRACKBAR                 1739 /* trackbar of the pattern contrast */
#define IDC_CP_Angle_PARTNER                     1744 /* label of IDC_CP_Angle */
#define IDC_CP_Density_TRACKBAR                  1748 /* trackbar of the pattern density */

/* Dlg_CopyProtectEdit (the frame, its print-item page and its two composite-method pages) */
#define IDD_COPY_PROTECT_COMPOSITE_2             192 /* reduced composite-method page of the copy-protect edit dialog */
#define IDC_CPE_TAB                              2125 /* tab control of the two pages */
#define IDC_CPE_String_op                        2129 /* combo of the stamp text */
#define IDC_CPE_DateTimeFormat_SAMPLE            2132 /* sample of the date and time format */
#define IDC_CPE_DistributionNumber_SAMPLE        2137 /* sample of the first distribution number */
#define IDC_CPE_TextSize                         2142 /* combo of the text size */
#define IDC_CPE_TextAngle                        2144 /* owner-drawn combo of the text angle (its row always hidden) */
#define IDC_CPE_CompositeMethod_PICTURE          2146 /* owner-drawn picture of the composite method */
#define IDC_CPE_CP_Effect                        2151 /* owner-drawn combo of the copy-protect effect */
#define IDC_CPE_CP_Placement                     2153 /* owner-drawn combo of the pattern placement (always hidden) */
#define IDC_CPE_CP_Pattern                       2155 /* owner-drawn combo of the background pattern */
#define IDC_CPE_SS_Placement                     2161 /* owner-drawn combo of the stamp placement (always hidden) */

/* Dlg_CPE_CP_ColorSetting and Dlg_CPE_SS_ColorSetting */
#define IDC_CPE_CP_Density_TRACKBAR              2094 /* trackbar of the pattern density */
#define IDC_CPE_CP_Density_UPDOWN                2096 /* up-down of IDC_CPE_CP_Density */
#define IDC_CPE_CP_Contrast_TRACKBAR             2100 /* trackbar of the pattern contrast */
#define IDC_CPE_CP_Contrast_EDIT                 2101 /* edit of the pattern contrast */
#define IDC_CPE_CP_Contrast_UPDOWN               2102 /* up-down of IDC_CPE_CP_Contrast_EDIT */
#define IDC_CPE_SS_Density_TRACKBAR              2108 /* trackbar of the stamp density */

/* Dlg_CopyProtect2Edit (the frame and its two pages) and Dlg_CSE_CP_ColorSetting */
#define IDC_CSE_TAB                              3177 /* tab control of the two pages */
#define IDC_CSE_PAGE                             3178 /* placeholder whose rectangle the pages take */
#define IDC_CSE_DateTimeFormat_SAMPLE            3184 /* sample of the date and time format */
#define IDC_CSE_DistributionNumber_SAMPLE        3190 /* sample of the first distribution number */
#define IDC_CSE_TextSize                         3197 /* combo of the text size */
#define IDC_CSE_CP_Pattern                       3207 /* combo of the background pattern */
#define IDC_CSE_CP_Contrast_TRACKBAR             3223 /* trackbar of the pattern contrast */
#define IDC_CSE_CP_Contrast_EDIT                 3224 /* edit of the pattern contrast */
#define IDC_CSE_CP_Contrast_UPDOWN               3225 /* up-down of IDC_CSE_CP_Contrast_EDIT */

/* Dlg_ColorSetting (the thirteen layouts) */
#define IDC_INFO_SimulationProf                  1482 /* info icon of the simulation profile */

/* Dlg_ColorAdjust (the frame and its five tab pages), Dlg_ColorAdjust_Type1 and Dlg_ColorAdjust_T1 */
#define IDC_ColAdj_TAB                           1752 /* tab control of the colour adjustment pages */
#define IDC_ColAdj_PAGE                          1753 /* placeholder whose rectangle the pages take */
#define IDC_ColAdj_ColorMatchType                1743 /* combo of the colour matching type */
#define IDC_ColAdj_Brightness_LOW                1456 /* lower limit of the brightness */
#define IDC_ColAdj_Brightness_HIGH               1457 /* upper limit of the brightness */
#define IDC_ColAdj_Brightness_MORE               1455 /* further control of the brightness row */
#define IDC_ColAdj_Brightness_FRAME              2364 /* frame of the brightness row */
#define IDC_ColAdj_Contrast_LOW                  1462 /* lower limit of the contrast */
#define IDC_ColAdj_Contrast_HIGH                 1463 /* upper limit of the contrast */
#define IDC_ColAdj_Contrast_MORE                 1461 /* further control of the contrast row */
#define IDC_ColAdj_Contrast_FRAME                2365 /* frame of the contrast row */
#define IDC_ColAdj_Saturation_UPDOWN             1472 /* up-down of the saturation */
#define IDC_ColAdj_Saturation_TRACKBAR           1474 /* trackbar of the saturation */
#define IDC_ColAdj_Cyan_UPDOWN                   1756 /* up-down of the cyan balance */
#define IDC_ColAdj_Cyan_TRACKBAR                 1757 /* trackbar of the cyan balance */
#define IDC_ColAdj_Magenta_UPDOWN                1761 /* up-down of the magenta balance */
#define IDC_ColAdj_Magenta_TRACKBAR              1762 /* trackbar of the magenta balance */
#define IDC_ColAdj_Yellow_UPDOWN                 1768 /* up-down of the yellow balance */
#define IDC_ColAdj_Yellow_TRACKBAR               1769 /* trackbar of the yellow balance */
#define IDC_ColAdj_Black_UPDOWN                  1483 /* up-down of the black balance */
#define IDC_ColAdj_Black_TRACKBAR                1484 /* trackbar of the black balance */
#define IDC_Dnst_Density_TRACKBAR                2363 /* trackbar of the density */
#define IDC_Dnst_Density_LOW                     2358 /* lower limit of the density */
#define IDC_Dnst_Density_HIGH                    2359 /* upper limit of the density */
#define IDC_Dnst_Density_FRAME                   2362 /* frame of the density row */
#define IDC_Dnst_Density_EDIT                    2360 /* edit of the density */
#define IDC_Dnst_Density_UPDOWN                  2361 /* up-down of the density */
#define IDC_Dnst_Density_MORE                    2366 /* further control of the density row, always hidden */

/* Dlg_ColorAdjust (the screens dialog with its two tab pages) and Dlg_ColorConfDetail */
#define IDC_ColAdj_Detail_TAB                    3418 /* tab control of the colour configuration and tone-curve pages */
#define IDC_ColAdj_Detail_PAGE                   3398 /* frame whose rectangle the pages take */
#define IDC_CCD_InfoList                         3400 /* list view of the functions and their defaults */

/* Dlg_SaveEasySet, Dlg_SaveEasySet2, Dlg_EasySetOpt, Dlg_EditEasySet and the preset file dialogs */
#define IDC_EditEasy_IconCombo                   1903 /* owner-drawn combo of the preset icons */
#define IDC_EditEasy_SummaryTab                  1915 /* tab control of the summary of the selected preset */
#define IDC_EditEasy_SummaryList                 1916 /* list view of the summary */

/* Dlg_UserSetting (both layouts and the print-start prompt) */
#define IDC_USER_SETTING_WARNING                 2588 /* owner-drawn warning icon of the print-start prompt */

/* Dlg_AuthenticationSVSetting */
#define IDC_TreeDomainName_EDIT                  2182 /* edit of the tree or domain name */
#define IDC_ExpenseCode_EDIT                     2184 /* edit of the expense code */
#define IDC_ExpenseCodePassword_EDIT             2186 /* password edit of the expense code */

/* Dlg_PaperSourceTraySetting (the four layouts) */
#define IDD_PAPER_SOURCE_TRAY_SETTING_2          165 /* second layout: size, orientation, type, colour and pre-punched */
#define IDD_PAPER_SOURCE_TRAY_SETTING_3          166 /* third layout: size, orientation and type */
#define IDD_PAPER_SOURCE_TRAY_SETTING_4          3301 /* fourth layout: as the first, a weight unit per tray */
#define IDC_MediaType_WeightUnitDev_LABEL        3255 /* label of the weight unit */
#define IDC_MediaType_WeightUnitDev_op           3257 /* combo of the weight unit */
#define IDC_MediaType_WeightUnitDev_NAME         3258 /* the name of the unit */

#endif
