/* The pop-up dialog templates of QXVLIBWS (qxvlibws_popups.rc) and the control ids that
   qxvlibws_ids.h and qxvlibws_ids_pages.h do not name. Plain #defines only, as in qxvlibws_ids.h. */
#ifndef QXV_QXVLIBWS_IDS_POPUPS_H
#define QXV_QXVLIBWS_IDS_POPUPS_H

/* Dialog templates */
#define IDD_CONSUMABLES                          152
#define IDD_TAB_PAPER_SETTINGS_2                 209
#define IDD_DEFAULT_MEDIA_TYPE                   3151
#define IDD_DEFAULT_MEDIA_TYPE_2                 3302
#define IDD_DEFAULT_MEDIA_TYPE_2_TAB1            3303
#define IDD_DEFAULT_MEDIA_TYPE_2_TAB2            3304

/* Controls */
#define IDC_PerPageMoveDown                      1105 /* move the per-page element down */
#define IDC_PerPageListGroup                     1139
#define IDC_PrinterFont_COMBO                    1283 /* combo of the printer fonts */
#define IDC_PerPageItemGroup                     1284
#define IDC_INFO_ImgShiftMFP_Setup               1425 /* info icon of the image shift setting */
#define IDC_FontSubTable                         1493
#define IDC_TrueTypeFontList                     1494 /* label TrueTypeFontList */
#define IDC_PrinterFontList                      1495 /* label PrinterFontList */
#define IDC_FontSubTable_LIST                    1496 /* list of the substitution table */
#define IDC_EditFontSubTable                     1497
#define IDC_TrueTypeFont                         1498 /* label TrueTypeFont */
#define IDC_TrueTypeFont_TEXT                    1499 /* name of the TrueType font */
#define IDC_PrinterFont                          1500 /* label PrinterFont */
#define IDC_Paper_Setting_PARTNER                1551
#define IDC_BindShift_PICTURE                    1591 /* picture of the binding shift */
#define IDC_BookletBinding_GROUP                 1608
#define IDC_PerPageMoveUp                        1612 /* move the per-page element up */
#define IDC_TabPaperListName                     1631 /* caption with the list name */
#define IDC_TabPaper_PICTURE                     1633 /* picture of the tab sheet */
#define IDC_TabPaperPaper                        1635
#define IDC_TabPaperPositionAdj                  1639
#define IDC_TabText_PICTURE                      1661 /* preview of the tab text */
#define IDC_TabText                              1662
#define IDC_TabTextFontSetting                   1667
#define IDC_Numbering_PARTNER                    1702
#define IDC_CONSUMABLES_REFRESH                  1782 /* read the supplies again */
#define IDC_CONSUMABLES_SHOP                     1783 /* open the supplies web shop */
#define IDC_CONSUMABLE1_NAME                     1784 /* name of supply 1 */
#define IDC_CONSUMABLE1_STATE                    1785 /* state of supply 1 */
#define IDC_CONSUMABLE1_LEVEL                    1786 /* level bar of supply 1 */
#define IDC_CONSUMABLE1_PERCENT                  1787 /* percent of supply 1 */
#define IDC_CONSUMABLE2_NAME                     1788 /* name of supply 2 */
#define IDC_CONSUMABLE2_STATE                    1789 /* state of supply 2 */
#define IDC_CONSUMABLE2_LEVEL                    1790 /* level bar of supply 2 */
#define IDC_CONSUMABLE2_PERCENT                  1791 /* percent of supply 2 */
#define IDC_CONSUMABLE3_NAME                     1792 /* name of supply 3 */
#define IDC_CONSUMABLE3_STATE                    1793 /* state of supply 3 */
#define IDC_CONSUMABLE3_LEVEL                    1794 /* level bar of supply 3 */
#define IDC_CONSUMABLE3_PERCENT                  1795 /* percent of supply 3 */
#define IDC_CONSUMABLE4_NAME                     1796 /* name of supply 4 */
#define IDC_CONSUMABLE4_STATE                    1797 /* state of supply 4 */
#define IDC_CONSUMABLE4_LEVEL                    1798 /* level bar of supply 4 */
#define IDC_CONSUMABLE4_PERCENT                  1799 /* percent of supply 4 */
#define IDC_CONSUMABLE5_NAME                     1800 /* name of supply 5 */
#define IDC_CONSUMABLE5_STATE                    1801 /* state of supply 5 */
#define IDC_CONSUMABLE5_LEVEL                    1802 /* level bar of supply 5 */
#define IDC_CONSUMABLE5_PERCENT                  1803 /* percent of supply 5 */
#define IDC_CONSUMABLE6_NAME                     1804 /* name of supply 6 */
#define IDC_CONSUMABLE6_STATE                    1805 /* state of supply 6 */
#define IDC_CONSUMABLE6_LEVEL                    1806 /* level bar of supply 6 */
#define IDC_CONSUMABLE6_PERCENT                  1807 /* percent of supply 6 */
#define IDC_CONSUMABLE7_NAME                     1808 /* name of supply 7 */
#define IDC_CONSUMABLE7_STATE                    1809 /* state of supply 7 */
#define IDC_CONSUMABLE7_LEVEL                    1810 /* level bar of supply 7 */
#define IDC_CONSUMABLE7_PERCENT                  1811 /* percent of supply 7 */
#define IDC_CONSUMABLE8_NAME                     1812 /* name of supply 8 */
#define IDC_CONSUMABLE8_STATE                    1813 /* state of supply 8 */
#define IDC_CONSUMABLE8_LEVEL                    1814 /* level bar of supply 8 */
#define IDC_CONSUMABLE8_PERCENT                  1815 /* percent of supply 8 */
#define IDC_CONSUMABLE9_NAME                     1816 /* name of supply 9 */
#define IDC_CONSUMABLE9_STATE                    1817 /* state of supply 9 */
#define IDC_CONSUMABLE9_LEVEL                    1818 /* level bar of supply 9 */
#define IDC_CONSUMABLE9_PERCENT                  1819 /* percent of supply 9 */
#define IDC_CONSUMABLE10_NAME                    1820 /* name of supply 10 */
#define IDC_CONSUMABLE10_STATE                   1821 /* state of supply 10 */
#define IDC_CONSUMABLE10_LEVEL                   1822 /* level bar of supply 10 */
#define IDC_CONSUMABLE10_PERCENT                 1823 /* percent of supply 10 */
#define IDC_CONSUMABLE11_NAME                    1824 /* name of supply 11 */
#define IDC_CONSUMABLE11_STATE                   1825 /* state of supply 11 */
#define IDC_CONSUMABLE11_LEVEL                   1826 /* level bar of supply 11 */
#define IDC_CONSUMABLE11_PERCENT                 1827 /* percent of supply 11 */
#define IDC_CONSUMABLE12_NAME                    1828 /* name of supply 12 */
#define IDC_CONSUMABLE12_STATE                   1829 /* state of supply 12 */
#define IDC_CONSUMABLE12_LEVEL                   1830 /* level bar of supply 12 */
#define IDC_CONSUMABLE12_PERCENT                 1831 /* percent of supply 12 */
#define IDC_MediaTray_PARTNER                    1846 /* label of the tray media list */
#define IDC_MediaTray_LIST                       1848 /* tray media list */
#define IDC_EmailAddress_GROUP                   1881
#define IDC_PrnPos_PICTURE                       1896 /* picture of the chosen print position */
#define IDC_PrnPos_DIRECTION                     1897 /* picture of the feed direction */
#define IDC_DateFormat_PARTNER                   2084 /* label DateFormat */
#define IDC_DateFormat                           2085 /* combo of the date format */
#define IDC_TimeFormat_CHECK                     2086 /* check box TimeFormat */
#define IDC_TimeFormat                           2087 /* combo of the time format */
#define IDC_DateTimePreview                      2088 /* label DateTimePreview */
#define IDC_DateTimePreview_TEXT                 2089 /* preview of the date/time stamp */
#define IDC_VersionInfo_Close                    2265 /* close button of the version dialog */
#define IDC_PerPageHidden                        2298 /* button kept hidden and disabled */
#define IDC_TabPaperType                         2498 /* caption of the tab group list */
#define IDC_TabPaperType_LIST                    2499 /* list of the tab groups */
#define IDC_INFO_NME_PagetoPrint                 2540 /* info icon of NME_PagetoPrint */
#define IDC_INFO_NME_StartNumber                 2541 /* info icon of NME_StartNumber */
#define IDC_INFO_NME_Density                     2543 /* info icon of NME_Density */
#define IDC_INFO_PerPageFinishing                2546 /* info icon of the finishing buttons */
#define IDC_NME2_Style_PARTNER                   2613 /* label of NME2_Style */
#define IDC_NME2_Style                           2614 /* combo NME2_Style */
#define IDC_NME2_FontSize_PARTNER                2619 /* label of NME2_FontSize */
#define IDC_NME2_FontSize                        2620 /* combo NME2_FontSize */
#define IDC_DateTimeFont_PARTNER                 2621 /* label DateTimeFont */
#define IDC_DateTimeFont                         2622 /* combo of the date/time font */
#define IDC_DateTimeFontSize_PARTNER             2623 /* label DateTimeFontSize */
#define IDC_DateTimeFontSize                     2624 /* combo of the date/time font size */
#define IDC_CM_PICTURE                           2670 /* picture of the crop marks */
#define IDC_SelectViewName                       3007 /* label of the device paper list */
#define IDC_SelectView_LIST                      3008 /* device paper list */
#define IDC_ENTRY_NAME_PB_COVER_TRAY_PARTNER     3099 /* label of the cover entry paper */
#define IDC_TabPaperSettings                     3144
#define IDC_EntryName_RefreshOption              3146 /* refresh the device paper list */
#define IDC_Custom_RefreshOption                 3147 /* fetch the device custom papers */
#define IDC_DefaultMediaType_PAGE                3152 /* placeholder whose rectangle the tab pages take */
#define IDC_DefaultMediaType_TAB                 3153 /* tab control of the default media type dialog */
#define IDC_INFO_ImgShiftMFP_FrontI              3161 /* info icon of the front inside shift */
#define IDC_INFO_ImgShiftMFP_BackI               3162 /* info icon of the back inside shift */
#define IDC_INFO_ImgShiftMFP_FrontO              3163 /* info icon of the front outside shift */
#define IDC_INFO_ImgShiftMFP_BackO               3164 /* info icon of the back outside shift */
#define IDC_Offset_SortOnCopies                  3233 /* radio Offset_SortOnCopies */
#define IDC_Offset_SortOnCopies_EDIT             3234 /* edit of Offset_SortOnCopies */
#define IDC_Offset_SortOnCopies_PARTNER2         3235 /* up-down of Offset_SortOnCopies */
#define IDC_Offset_SortOnSheets                  3236 /* radio Offset_SortOnSheets */
#define IDC_Offset_SortOnSheets_EDIT             3237 /* edit of Offset_SortOnSheets */
#define IDC_Offset_SortOnSheets_PARTNER2         3238 /* up-down of Offset_SortOnSheets */
#define IDC_Offset_SortOnSheetsCopies            3239 /* check box Offset_SortOnSheetsCopies */
#define IDC_Offset_SortOffSheets_EDIT            3240 /* edit of Offset_SortOffSheets */
#define IDC_Offset_SortOffSheets_PARTNER2        3241 /* up-down of Offset_SortOffSheets */
#define IDC_Offset_SortOffCopiesRelay            3242 /* check box Offset_SortOffCopiesRelay */
#define IDC_Offset_SortOnCopiesUnit              3243 /* unit of Offset_SortOnCopies */
#define IDC_Offset_SortOnCopiesRange             3244 /* range of Offset_SortOnCopies */
#define IDC_Offset_SortOnSheetsUnit              3245 /* unit of Offset_SortOnSheets */
#define IDC_Offset_SortOnSheetsRange             3246 /* range of Offset_SortOnSheets */
#define IDC_Offset_SortOn                        3247
#define IDC_Offset_SortOff                       3248
#define IDC_Offset_SortOffSheets                 3249 /* label Offset_SortOffSheets */
#define IDC_Offset_SortOffCopiesUnit             3250 /* unit of Offset_SortOffSheets */
#define IDC_Offset_SortOffCopiesRange            3251 /* range of Offset_SortOffSheets */
#define IDC_TabTextColor_PARTNER                 3294 /* label of TabTextColor */
#define IDC_TabTextColor                         3295 /* combo TabTextColor */
#define IDC_PB_COVER_PICTURE                     3296 /* picture of the cover */
#define IDC_MediaTypeTab_WeightUnitName          3305 /* name of the weight unit on the media tabs */
#define IDC_PPS_UserPaper_Width_PARTNER          3313 /* label of the per-page width */
#define IDC_PPS_UserPaper_Width                  3314 /* edit of the per-page width */
#define IDC_PPS_UserPaper_Width_PARTNER2         3315 /* up-down of the per-page width */
#define IDC_PPS_UserPaper_Width_PARTNER3         3316 /* range of the per-page width */
#define IDC_PPS_UserPaper_Length_PARTNER         3317 /* label of the per-page length */
#define IDC_PPS_UserPaper_Length                 3318 /* edit of the per-page length */
#define IDC_PPS_UserPaper_Length_PARTNER2        3319 /* up-down of the per-page length */
#define IDC_PPS_UserPaper_Length_PARTNER3        3320 /* range of the per-page length */
#define IDC_PPS_UserPaper_Unit_PARTNER           3321
#define IDC_PPS_UserPaper_MM                     3322 /* millimetre radio of the per-page size */
#define IDC_PPS_UserPaper_Inch                   3323 /* inch radio of the per-page size */
#define IDC_PB_COVER_PAPER_PROFILE_PARTNER       3325 /* label of the cover paper profile */
#define IDC_INFO_PB_COVER_PAPER_PROFILE          3326 /* info icon of the cover paper profile */
#define IDC_PB_UserPaper_Width_PARTNER           3327 /* label of the cover width */
#define IDC_PB_UserPaper_Width                   3328 /* edit of the cover width */
#define IDC_PB_UserPaper_Width_PARTNER2          3329 /* up-down of the cover width */
#define IDC_PB_UserPaper_Width_PARTNER3          3330 /* range of the cover width */
#define IDC_PB_UserPaper_Length_PARTNER          3331 /* label of the cover length */
#define IDC_PB_UserPaper_Length                  3332 /* edit of the cover length */
#define IDC_PB_UserPaper_Length_PARTNER2         3333 /* up-down of the cover length */
#define IDC_PB_UserPaper_Length_PARTNER3         3334 /* range of the cover length */
#define IDC_ImgShiftPOD_FrontH_ARROW             3367 /* arrow picture of the front horizontal shift */
#define IDC_ImgShiftPOD_FrontR                   3368 /* caption of the front horizontal shift */
#define IDC_ImgShiftPOD_FrontV_ARROW             3369 /* arrow picture of the front vertical shift */
#define IDC_ImgShiftPOD_FrontT                   3370 /* caption of the front vertical shift */
#define IDC_ImgShiftPOD_BackH_ARROW              3371 /* arrow picture of the back horizontal shift */
#define IDC_ImgShiftPOD_BackR                    3372 /* caption of the back horizontal shift */
#define IDC_ImgShiftPOD_BackV_ARROW              3373 /* arrow picture of the back vertical shift */
#define IDC_ImgShiftPOD_BackT                    3374 /* caption of the back vertical shift */
#define IDC_ImgShiftPOD_TAB                      3375 /* tab control of the POD image shift dialog */
#define IDC_ImgShiftPOD_PAGE                     3379 /* placeholder whose rectangle the tab pages take */
#define IDC_INFO_ImgShiftPOD_FrontI              3382 /* info icon of the front fine inside shift */
#define IDC_INFO_ImgShiftPOD_BackI               3383 /* info icon of the back fine inside shift */
#define IDC_INFO_ImgShiftPOD_Precision           3390 /* info icon of the precision switch */
#define IDC_INFO_ImgShiftPOD_Tab1                3391 /* info icon of the first POD tab page */
#define IDC_INFO_ImgShiftPOD_Tab2                3458 /* info icon of the second POD tab page */

#endif
