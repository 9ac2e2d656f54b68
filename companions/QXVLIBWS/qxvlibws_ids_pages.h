/* Page ids and the dialog templates and info icons of the template library QXVLIBWS that
   qxvlibws_ids.h does not name yet, named once here beside its resource script. The hint table,
   the display-string tables and the info-icon table use these names; the values are the ids the
   pages, templates and icons carry. Plain #defines only, as in qxvlibws_ids.h. */
#ifndef QXV_QXVLIBWS_IDS_PAGES_H
#define QXV_QXVLIBWS_IDS_PAGES_H

/* Page ids: the numbers a property page is known by (its hints, the walk, the device library's
   dialog hook); the page's template is its IDD_PAGE_* of qxvlibws_ids.h. */
#define IDP_BASIC                                100 /* Basic page */
#define IDP_LAYOUT                               101 /* Layout page */
#define IDP_STAMP                                104 /* Stamp/Composition page */
#define IDP_QUALITY                              105 /* Quality page */
#define IDP_VERSION                              106 /* Version page */
#define IDP_FINISHING                            110 /* Finishing page */
#define IDP_DEVICE_OPTION                        156 /* Device Option page */
#define IDP_SETTINGS                             157 /* Settings page */
#define IDP_INITIALIZE                           161 /* Initialize page; also its template and display-string dialog id */
#define IDP_OTHER                                187 /* Other page */
#define IDP_QUALITY_MONO                         196 /* Quality page of a monochrome model */
#define IDP_COVER                                2288 /* Cover Page page */

/* Dialog templates, by the display-string table that names their texts */
#define IDD_WATERMARK                            111 /* the "Dlg_Watermark" display strings */
#define IDD_SET_NUP_STYLE                        116 /* the "Dlg_SetNupStyle" display strings */
#define IDD_SET_BIND_SHIFT                       117 /* the "Dlg_SetBindShift" display strings */
#define IDD_OVERLAY_INFO                         119 /* the "Dlg_OverlayInfo" display strings */
#define IDD_FONT_SETTING                         121 /* the "Dlg_FontSetting" display strings */
#define IDD_COLOR_SETTING                        122 /* template 1 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_2                      123 /* template 2 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_3                      124 /* template 3 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_4                      125 /* template 4 of the "Dlg_ColorSetting" display strings */
#define IDD_MANAGE_PROFILE                       126 /* the "Dlg_ManageProfile" display strings */
#define IDD_MANAGE_OVL_FORM                      127 /* the "Dlg_ManageOvlForm" display strings */
#define IDD_COLOR_SETTING_5                      128 /* template 5 of the "Dlg_ColorSetting" display strings */
#define IDD_ICM                                  129 /* the "Dlg_ICM" display strings */
#define IDD_MEDIA_TYPE                           130 /* the "Dlg_MediaType" display strings */
#define IDD_USER_SETTING                         132 /* user setting dialog (secure print and box), first layout */
#define IDD_SET_BOOKLET_STYLE                    134 /* the "Dlg_SetBookletStyle" display strings */
#define IDD_SET_IMG_SHIFT_MFP                    136 /* the "Dlg_SetImgShiftMFP" display strings */
#define IDD_PER_PAGE_LIST                        137 /* per-page setting list dialog */
#define IDD_PER_PAGE_EDIT_LIST_NAME              138 /* the "Dlg_PerPageEditListName" display strings */
#define IDD_TAB_PAPER_SETTINGS                   140 /* the "Dlg_TabPaperSettings" display strings */
#define IDD_TAB_TEXT_DETAILS                     141 /* the "Dlg_TabTextDetails" display strings */
#define IDD_HEADER_FOOTER_1                      142 /* first layout of the header and footer dialog (IDD_HEADER_FOOTER is the second) */
#define IDD_COPY_PROTECT                         144 /* the "Dlg_CopyProtect" display strings */
#define IDD_COLOR_ADJUST_TYPE1                   145 /* the "Dlg_ColorAdjust_Type1" display strings */
#define IDD_COLOR_ADJUST                         146 /* the "Dlg_ColorAdjust" display strings */
#define IDD_ACQUISITION_SETTING                  154 /* the "Dlg_AcquisitionSetting" display strings */
#define IDD_PAPER_SOURCE_TRAY_SETTING            155 /* the "Dlg_PaperSourceTraySetting" display strings */
#define IDD_MEDIA_TYPE_AUTO                      164 /* the "Dlg_MediaTypeAuto" display strings */
#define IDD_SAVE_EASY_SET                        167 /* the "Dlg_SaveEasySet" display strings */
#define IDD_EDIT_EASY_SET                        168 /* the "Dlg_EditEasySet" display strings */
#define IDD_IMPORT_EASY_SET                      169 /* import and export easy set dialog */
#define IDD_EASY_SET_OPT                         170 /* the "Dlg_EasySetOpt" display strings */
#define IDD_DISTRIBUTION_NUM_EDIT                183 /* the "Dlg_DistributionNumEdit" display strings */
#define IDD_HEADER_FOOTER_EDIT                   185 /* the "Dlg_HeaderFooterEdit" display strings */
#define IDD_VERSION_INFO                         186 /* the "Dlg_VersionInfo" display strings */
#define IDD_INTERIM_AUTHENTIC_SETTING            188 /* the "Dlg_InterimAuthenticSetting" display strings */
#define IDD_PAGE_STAMP_2                         190 /* second layout of the Stamp/Composition page template */
#define IDD_DATE_TIME_PAGE_EDIT                  191 /* the "Dlg_DateTimePageEdit" display strings */
#define IDD_MANAGE_OVL_FORM_2                    194 /* overlay form management dialog, second layout */
#define IDD_OVERLAY_INFO_PRINTER                 195 /* overlay information dialog, printer-overlay layout */
#define IDD_COLOR_ADJUST_T1                      197 /* the "Dlg_ColorAdjust_T1" display strings */
#define IDD_COPY_PROTECT_EDIT_2                  198 /* the "Dlg_CopyProtectEdit_2" display strings */
#define IDD_USER_SETTING_SECURITY                199 /* user setting dialog that the export opens without a sheet */
#define IDD_OVERLAY_INFO_2                       212 /* overlay information dialog, second soft-overlay layout */
#define IDD_COPY_PROTECT2_TYPE                   213 /* "CSE_Type" page of the copy-protect 2 dialog: what is printed */
#define IDD_COPY_PROTECT2_DETAIL                 214 /* "CSE_Detail" page of the copy-protect 2 dialog: size, angle, colour, placement, pattern */
#define IDD_COPY_PROTECT2_EDIT                   215 /* the "Dlg_CopyProtect2Edit" display strings */
#define IDD_CSE_CP_COLOR_SETTING                 216 /* the "Dlg_CSE_CP_ColorSetting" display strings */
#define IDD_OFFSET_SETTING                       217 /* the "Dlg_OffsetSetting" display strings */
#define IDD_SAVE_EASY_SET2                       220 /* the "Dlg_SaveEasySet2" display strings */
#define IDD_OVERLAY_SHARED_FOLDER                221 /* the "Dlg_Overlay_SharedFolder" display strings */
#define IDD_OVERLAY_SHARED_FOLDER_EDIT           222 /* the "Dlg_Overlay_SharedFolderEdit" display strings */
#define IDD_DATE_TIME_PAGE_EDIT_3                223 /* date/time and page stamp dialog, third layout */
#define IDD_NUMBERING_EDIT2                      224 /* the "Dlg_NumberingEdit2" display strings */
#define IDD_CROP_MARK                            225 /* the "Dlg_CropMark" display strings */
#define IDD_OUTLINE                              227 /* the "Dlg_Outline" display strings */
#define IDD_COLOR_ADJUST_DETAIL                  228 /* the "Dlg_ColorAdjust_Detail" display strings */
#define IDD_COLOR_CONF_DETAIL                    229 /* the "Dlg_ColorConfDetail" display strings */
#define IDD_COLOR_ADJUST_TAB1                    230 /* "ColAdj_ColSettingTab1" tab page of IDD_COLOR_ADJUST_DETAIL: colour configuration */
#define IDD_COLOR_ADJUST_TAB2                    231 /* "ColAdj_ColSettingTab2" tab page of IDD_COLOR_ADJUST_DETAIL: tone curve */
#define IDD_PAGE_MY_TAB                          800 /* My Tab page */
#define IDD_MY_TAB_SETTING                       820 /* the "Dlg_MyTab_Setting" display strings */
#define IDD_MY_TAB_WAITING                       840 /* My Tab progress dialog */
#define IDD_MY_TAB_MANAGEMENT                    861 /* the "Dlg_MyTab_Management" display strings */
#define IDD_DATE_TIME_PAGE_EDIT_1                2055 /* date/time and page stamp dialog, first layout */
#define IDD_DATE_TIME_FORMAT                     2083 /* the "Dlg_DateTimeFormat" display strings */
#define IDD_CPE_CP_COLOR_SETTING                 2090 /* the "Dlg_CPE_CP_ColorSetting" display strings */
#define IDD_CPE_SS_COLOR_SETTING                 2103 /* the "Dlg_CPE_SS_ColorSetting" display strings */
#define IDD_COPY_PROTECT_EDIT                    2124 /* the "Dlg_CopyProtectEdit" display strings */
#define IDD_COPY_PROTECT_PRINT_ITEM              2126 /* print-item page of the copy-protect edit dialog */
#define IDD_COPY_PROTECT_COMPOSITE               2145 /* composite-method page of the copy-protect edit dialog */
#define IDD_AUTHENTICATION_SETTING               2171 /* the "Dlg_AuthenticationSetting" display strings */
#define IDD_AUTHENTICATION_SV_SETTING            2178 /* the "Dlg_AuthenticationSVSetting" display strings */
#define IDD_PERFECT_BINDING                      2309 /* the "Dlg_PerfectBinding" display strings */
#define IDD_TAB_IMAGE_SHIFT                      2322 /* the "Dlg_TABImageShift" display strings */
#define IDD_COLOR_SETTING_6                      2505 /* template 6 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_7                      2506 /* template 7 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_8                      2507 /* template 8 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_9                      2508 /* template 9 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_10                     2529 /* template 10 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_11                     2530 /* template 11 of the "Dlg_ColorSetting" display strings */
#define IDD_PAGE_NUM_START_NUM                   2551 /* the "Dlg_PageNumStartNum" display strings */
#define IDD_COLOR_SETTING_12                     2589 /* template 12 of the "Dlg_ColorSetting" display strings */
#define IDD_COLOR_SETTING_13                     2590 /* template 13 of the "Dlg_ColorSetting" display strings */
#define IDD_DEV_OVERLAY_INFO                     3108 /* the "Dlg_DevOverlayInfo" display strings */
#define IDD_DEV_OVL_DEV_FILE                     3141 /* the "Dlg_DevOvlDevFile" display strings */
#define IDD_CHK_BLANK_RATIO                      3229 /* blank-ratio dialog, opened without a sheet */
#define IDD_COPY_PROTECT_DRV_EDIT_VARIANT        3270 /* the "Dlg_CopyProtectDrvEdit_Variant" display strings */
#define IDD_USER_SETTING_2                       3356 /* second layout of the user setting dialog */
#define IDD_DOC_FILE_NAME                        3362 /* the "Dlg_DocFileName" display strings */
#define IDD_SET_IMG_SHIFT_POD                    3366 /* the "Dlg_SetImgShiftPOD" display strings */

/* Hint ids a dialog passes for one of its states, numbered by dialog; the hint table shows the
   dialog's own row for them */
#define IDH_CUSTOM_PAPER_1                       2225 /* custom paper dialog: while the page's count is at most 8 */
#define IDH_MANAGE_PROFILE_1                     2286 /* profile management: the profile name edit checked */
#define IDH_MANAGE_PROFILE_2                     2287 /* profile management: the profile states */
#define IDH_MANAGE_OVL_FORM_1                    2516 /* overlay form management: the list of forms to add */
#define IDH_MANAGE_OVL_FORM_2                    2517 /* overlay form management: the form name edit checked */

/* Info icons of the user setting dialog (IDD_USER_SETTING, IDD_USER_SETTING_2) */
#define IDC_INFO_BoxFileName                     2536 /* info icon of the box file name row */
#define IDC_INFO_BoxNum                          2537 /* info icon of the box number row */
#define IDC_INFO_USER_SETTING_PROMPT             2587 /* info icon of the print-start prompt */
#define IDC_INFO_HDDSave                         3357 /* second layout: info icon of the disk row */
#define IDC_INFO_PopupDocNameDlg                 3457 /* second layout: info icon of the document name prompt */

/* Info icons of the Basic, Finishing and Cover Page pages, named after the control they stand
   beside in the page's control groups */
#define IDC_INFO_FCoverTray                      1151 /* Cover Page page: info icon of IDC_FCoverTray */
#define IDC_INFO_BackCover_op                    1152 /* Cover Page page: info icon of IDC_BackCover_op */
#define IDC_INFO_BCoverTray                      1153 /* Cover Page page: info icon of IDC_BCoverTray */
#define IDC_INFO_OHP_Interleave                  1154 /* Cover Page page: info icon of IDC_OHP_Interleave */
#define IDC_INFO_OHPIntTray                      1155 /* Cover Page page: info icon of IDC_OHPIntTray */
#define IDC_INFO_FrontCover_op                   1217 /* Cover Page page: info icon of IDC_FrontCover_op */
#define IDC_INFO_Staple_2                        2197 /* Finishing page: info icon of IDC_Staple */
#define IDC_INFO_HolePunch_2                     2198 /* Finishing page: info icon of IDC_HolePunch */
#define IDC_INFO_Folding                         2199 /* Finishing page: info icon of IDC_Folding */
#define IDC_INFO_CenterStaple                    2200 /* Finishing page: info icon of IDC_CenterStaple */
#define IDC_INFO_CenterErase                     2201 /* Finishing page: info icon of IDC_CenterErase */
#define IDC_INFO_Trim                            2202 /* Finishing page: info icon of IDC_Trim */
#define IDC_INFO_DivideOutput                    2203 /* Finishing page: info icon of IDC_DivideOutput */
#define IDC_INFO_OutputTray                      2204 /* Finishing page: info icon of IDC_OutputTray */
#define IDC_INFO_OutputOrder                     2205 /* Finishing page: info icon of IDC_OutputOrder */
#define IDC_INFO_PaperArrangement                2206 /* Finishing page: info icon of IDC_PaperArrangement */
#define IDC_INFO_PileMode                        2207 /* Finishing page: info icon of IDC_PileMode */
#define IDC_INFO_Tandem                          2208 /* Finishing page: info icon of IDC_Tandem */
#define IDC_INFO_PerPageEdit                     2214 /* Cover Page page: info icon of IDC_PerPageEdit */
#define IDC_INFO_PIFrontCover_op                 2277 /* Cover Page page: info icon of IDC_PIFrontCover_op */
#define IDC_INFO_PIBackCover_op                  2278 /* Cover Page page: info icon of IDC_PIBackCover_op */
#define IDC_INFO_PerfectBinding                  2303 /* Finishing page: info icon of IDC_PerfectBinding */
#define IDC_INFO_ENTRY_NAME_IN_TRAY              3070 /* Basic page: info icon of IDC_ENTRY_NAME_IN_TRAY */
#define IDC_INFO_ENTRY_NAME_FRONT_COVER_TRAY     3071 /* Cover Page page: info icon of IDC_ENTRY_NAME_FRONT_COVER_TRAY */
#define IDC_INFO_ENTRY_NAME_BACK_COVER_TRAY      3072 /* Cover Page page: info icon of IDC_ENTRY_NAME_BACK_COVER_TRAY */
#define IDC_INFO_ENTRY_NAME_PB_COVER_TRAY        3073 /* info icon of IDC_ENTRY_NAME_PB_COVER_TRAY */
#define IDC_INFO_TabPaperEjection                3354 /* Finishing page: info icon of IDC_TabPaperEjection */

/* Info icons of the print position dialog (in the order of its three radios) and of the
   trapping check box */
#define IDC_INFO_PrnPos_TopEdge                  1891 /* print position dialog: info icon of IDC_PrnPos_TopEdge */
#define IDC_INFO_AutoTrapping                    3159 /* Quality page and outline dialog: info icon of IDC_AutoTrapping (both rows of 3159 in the icon table) */
#define IDC_INFO_PrnPos_Center                   3455 /* print position dialog: info icon of IDC_PrnPos_Center */
#define IDC_INFO_PrnPos_BackEdge                 3456 /* print position dialog: info icon of IDC_PrnPos_BackEdge */

/* Controls of the page templates, the My Tab dialogs and the version texts */
#define IDD_PAGE_VERSION                         106 /* Version page template */
#define IDD_PAGE_INITIALIZE                      161 /* Initialize page template */
#define IDD_MY_TAB_CHILD                          802 /* My Tab child dialog, placed on the My Tab page */
#define IDC_MT_SETTING                           811 /* My Tab page: the setting button */
#define IDC_MT_GUIDE_FRAME                       812 /* My Tab child dialog: the guide frame (hidden, its rectangle is drawn) */
#define IDC_MT_GUIDE_HELP                        813 /* My Tab child dialog: the guide help button */
#define IDC_MT_GUIDE_HIDE                        814 /* My Tab child dialog: the check box that hides the guide */
#define IDC_MT_GUIDE_PICTURE                     815 /* My Tab child dialog: the guide picture (owner-drawn) */
#define IDC_MT_GUIDE_TEXT                        816 /* My Tab child dialog: the guide text */
#define IDC_MTS_OFFERED                          822 /* My Tab setting dialog: the offered groups of the selected page (owner-drawn) */
#define IDC_MTS_LEFT_LABEL                       823 /* My Tab setting dialog: label of the left column */
#define IDC_MTS_LEFT                             824 /* My Tab setting dialog: the left column */
#define IDC_MTS_RIGHT_LABEL                      825 /* My Tab setting dialog: label of the right column */
#define IDC_MTS_RIGHT                            826 /* My Tab setting dialog: the right column */
#define IDC_MTS_ADD_LEFT                         827 /* My Tab setting dialog: add to the left column */
#define IDC_MTS_ADD_RIGHT                        828 /* My Tab setting dialog: add to the right column */
#define IDC_MTS_REMOVE                           829 /* My Tab setting dialog: remove from a column */
#define IDC_MTS_UP                               830 /* My Tab setting dialog: move up */
#define IDC_MTS_DOWN                             831 /* My Tab setting dialog: move down */
#define IDC_MTS_NAME                             833 /* My Tab setting dialog: the name combo (30 characters) */
#define IDC_MTS_NAME_ADD                         834 /* My Tab setting dialog: first button of the name combo */
#define IDC_MTS_NAME_DELETE                      835 /* My Tab setting dialog: second button of the name combo */
#define IDC_MT_SCROLL                            836 /* My Tab page: the vertical scroll bar of the content */
#define IDC_MTS_OTHER_COLUMN                     838 /* My Tab setting dialog: move to the other column */
#define IDC_MT_PROGRESS                          842 /* My Tab waiting dialog: the progress bar */
#define IDC_MTS_PAGE_TABS                        843 /* My Tab setting dialog: one tab per page with offered groups */
#define IDC_MTS_MYTAB_TAB                        844 /* My Tab setting dialog: the My Tab tab */
#define IDC_MTS_LEFT_LABEL2                      845 /* My Tab setting dialog: second label of the left column */
#define IDC_MTS_RIGHT_LABEL2                     846 /* My Tab setting dialog: second label of the right column */
#define IDC_MTS_OFFERED_FRAME                    851 /* My Tab setting dialog: the frame of the offered groups */
#define IDC_MTS_COLUMNS_FRAME                    852 /* My Tab setting dialog: the frame of the two columns */
#define IDC_MT_Management                        860 /* Settings page: the My Tab management button */
#define IDC_MT_MngOpen                           862 /* My Tab management dialog: My Tab offered */
#define IDC_MT_MngShare                          863 /* My Tab management dialog: the arrangement shared */
#define IDC_MT_MngEdit                           864 /* My Tab management dialog: editing forbidden */
#define IDC_MT_MngGuide                          865 /* My Tab management dialog: the guide shown */
#define IDC_SEPARATOR_LINE                       1069 /* pages and dialogs: the separator line above the hint and the dialog buttons (on pages the My Tab child dialog lies after it) */
#define IDC_HINT_FRAME                           1074 /* pages: the frame around the hint */
#define IDC_CONSUMABLES                          1101 /* Device Option page: the consumables button */
#define IDC_DEVICE_WEB_PAGE                      1103 /* Device Option page: opens the device's web page */
#define IDC_PRINTER_PICTURE                      1104 /* printer pages: the printer picture (owner-drawn) */
#define IDC_INFO_RefreshOption                   1120 /* Device Option page: info icon of the refresh button */
#define IDC_INFO_DEVICE_OPTION2                  1121 /* Device Option page: info icon */
#define IDC_INFO_DEVICE_OPTION3                  1122 /* Device Option page: info icon */
#define IDC_COLUMN_SEPARATOR                     1135 /* pages and the My Tab child dialog: the column separator line */
#define IDC_OutPaperSize_PICTURE                 1141 /* Basic page: the output paper picture (owner-drawn) */
#define IDC_VERSION_DRIVER                       1170 /* Version page and dialog: the driver version */
#define IDC_VERSION_COPYRIGHT1                   1171 /* Version page and dialog: first copyright line */
#define IDC_VERSION_COPYRIGHT2                   1172 /* Version page and dialog: second copyright line */
#define IDC_VERSION_COPYRIGHT3                   1174 /* Version page and dialog: third copyright line */
#define IDC_VERSION_DRIVER_INFO                  1176 /* Version page and dialog: the driver information label */
#define IDC_NO_ADDRESS_MARK1                     1187 /* Device Option page: warning mark while the printer has no address */
#define IDC_NO_ADDRESS_MARK2                     1190 /* Device Option page: warning mark while the printer has no address */
#define IDC_NO_ADDRESS_MARK3                     1191 /* Device Option page: warning mark while the printer has no address */
#define IDC_PRINTER_PICTURE_GROUP                1200 /* printer pages: the frame of the printer picture */
#define IDC_Orientation_PICTURE                  1211 /* Basic page: the orientation picture (owner-drawn) */
#define IDC_VERSION_LOGO                         1224 /* Version page and dialog: the logo place (hidden at paint) */
#define IDC_VERSION_DRIVER_NAME                  1225 /* Version page and dialog: the printer's driver name */
#define IDC_VERSION_FRAME                        1226 /* Version page and dialog: a frame on the page, an empty text on the dialog */
#define IDC_SetCustomPaper                       1232 /* Settings page: the custom paper button */
#define IDC_EmailNotificationSetting             1233 /* Initialize page: the e-mail address button */
#define IDC_QUALITY_PREVIEW                      1236 /* Quality page: the quality picture (owner-drawn) */
#define IDC_Ovl_Info                             1279 /* Stamp/Composition page: the overlay information button */
#define IDC_OHP_Interleave_PARTNER               1319 /* Cover Page page: label of the interleave mode */
#define IDC_DeviceOption_PARTNER                 1329 /* Device Option page: label of the option list */
#define IDC_VersionInfo                          1865 /* Other page: the version information button (Initialize page: driver version) */
#define IDC_MT_CHILD_PLACE                       1878 /* My Tab page: where the child dialog lies */
#define IDC_MTS_SAVE_FILE                        1912 /* My Tab setting dialog: the save-file button */
#define IDC_INFO_DEVICE_OPTION4                  2222 /* Device Option page: info icon */
#define IDC_VERSION_LIST                         2227 /* Version page and dialog: the version list (multi-line) */
#define IDC_OverlayForPPT                        2261 /* Other page: check box OverlayForPPT */
#define IDC_INFO_OverlayForPPT                   2262 /* Other page: info icon of IDC_OverlayForPPT */
#define IDC_ExcelJobCtrl                         2263 /* Other page: check box ExcelJobCtrl */
#define IDC_INFO_ExcelJobCtrl                    2264 /* Other page: info icon of IDC_ExcelJobCtrl */
#define IDC_INFO_Ovl_Download                    2523 /* Stamp/Composition page: info icon */
#define IDC_RectOutMode                          2527 /* Other page: check box RectOutMode */
#define IDC_INFO_RectOutMode                     2528 /* Other page: info icon of IDC_RectOutMode */
#define IDC_INFO_VerifyAuthentic                 2534 /* Settings page: info icon */
#define IDC_INFO_PopupAuthenticDlg               2535 /* Settings page: info icon */
#define IDC_INFO_2ColorGradation                 2591 /* Other page: info icon of IDC_2ColorGradation */
#define IDC_2ColorGradation                      2592 /* Other page: check box two-colour gradation */
#define IDC_INFO_ChkBlankRatio                   2596 /* Other page: info icon of IDC_ChkBlankRatio */
#define IDC_ChkBlankRatio                        2597 /* Other page: check box ChkBlankRatio */
#define IDC_ChkBlankRatio_op                     2598 /* Other page: combo ChkBlankRatio_op */
#define IDC_EntryPaperNameSetting                3001 /* Other page: the entry paper name note */
#define IDC_OffsetSetting                        3051 /* Basic page: the offset setting button */
#define IDC_BCoverEntryPaper_PARTNER             3100 /* Cover Page page: label of the back-cover entry paper */
#define IDC_FCoverEntryPaper_PARTNER             3101 /* Cover Page page: label of the front-cover entry paper */
#define IDC_EntryNameSetting_InTray_PARTNER      3102 /* Basic page: label of the entry paper */
#define IDC_OVERLAY_SUMMARY                      3106 /* Stamp/Composition page: the overlay summary (read-only) */
#define IDC_ThinningArea                         3284 /* Quality page: combo ThinningArea */
#define IDC_ThinningArea_PARTNER                 3285 /* Quality page: label of IDC_ThinningArea */
#define IDC_Overlay_SharedFolder                 3288 /* Settings page: the shared form folder button */
#define IDC_FCoverPaperProfile_PARTNER           3306 /* Cover Page page: label of the front-cover paper profile */
#define IDC_BCoverPaperProfile_PARTNER           3309 /* Cover Page page: label of the back-cover paper profile */
#define IDC_PaperProfile_PARTNER                 3338 /* Basic page: label of the paper profile */

#endif
