// The dialog templates of the stamp, overlay, copy-protect, colour, preset and authentication
// families: each holds the controls its dialog procedure works on, with the kind and style the
// procedure expects; up-down controls pair with their edits, radio sets stay apart, tab pages fit
// the place their dialog gives them, and every template text fits its control as drawn.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialog_internal.h"
#include "templatekinds.h"
#include "windows.h"
#include "winmodule.h"

namespace {

// One kind with the ids expected to have it. Each id is looked up by itself, so the order of ids
// within a list, and of kinds within a template, has no effect on the result.
struct KindIds {
  Kind kind;
  std::vector<WORD> ids;
};

// The kind test and the text test both walk these cases. The kind test goes from this list to the
// template, so a listed control that is gone is reported, while a control added to a template
// without being listed passes that loop. Add new controls here as well when a template grows.
struct FamilyCase {
  WORD id;
  // Decides which window styles the kind test demands, and whether the text test measures a
  // caption.
  bool tabPage;  // a child dialog inside a tab control, not a pop-up
  std::vector<KindIds> controls;
};

// Each template's controls as the dialog descriptions list them, by kind.
const std::vector<FamilyCase>& Cases() {
  // Built once, on the first call, and shared by reference afterwards, so the tests that use it
  // see the same rows. A kind belongs to a control within its template and not to the id as such:
  // 1747 is a text in template 144 but a drop-down list in 149, and 1471 is a text in 122 but an
  // edit in 145. Look up the template's own row before reusing an id's kind from another one.
  static const std::vector<FamilyCase> cases = {
      {227, false, {{Text, {3349}}, {OwnerList, {3350}}, {Check, {2344, 3344, 3346, 3156}}, {Group, {3343}}, {Push, {1032, 1, 2, 9}}, {Picture, {2343, 3345, 3347, 3159, 3348}}, {Any, {1069}}}},
      {2551, false, {{Text, {2552, 2554, 2557, 1606, 1392, 2625, 2627, 2559, 2560, 2561, 2562}}, {Edit, {2555, 2241}}, {UpDown, {2556, 1378}}, {DropList, {2626, 2628}}, {OwnerList, {2553}}, {Push, {1032, 1, 2, 9}}, {Picture, {2558, 2563}}, {Any, {1069}}}},
      {183, false, {{Text, {2165, 2166, 2088, 2169}}, {Edit, {2109}}, {UpDown, {2110}}, {Radio, {2167, 2168}}, {Push, {1032, 1, 2, 9}}, {Any, {1069}}}},
      {142, false, {{Text, {1705, 1710, 1712, 1716, 1717, 1041, 1048, 1604, 1390, 1606, 1392, 1016}}, {Edit, {1714, 2240, 2241}}, {UpDown, {1715, 1376, 1378}}, {DropList, {2238, 1051}}, {OwnerList, {1706, 1708, 1039}}, {Check, {1579, 1583, 1585}}, {Group, {1702, 1703}}, {Push, {1032, 1, 2, 9}}, {Picture, {1015}}, {Any, {1069}}}},
      {185, false, {{Text, {2243, 2564, 2566, 2252, 2254, 2249, 2250, 1016}}, {DropList, {2565, 2567, 2253}}, {OwnerList, {2244, 2255}}, {Check, {2247, 2248}}, {Group, {2246}}, {Push, {2582, 2251, 1032, 1, 2, 9}}, {Picture, {1015}}, {Report, {2245}}, {Any, {1069}}}},
      {111, false, {{Text, {1682, 1683, 1685, 1686, 1687, 1385, 1694, 1695, 1688, 1690, 1383, 1384, 1691, 1700, 1701, 1698, 1699, 1442, 1445, 1446, 1449}}, {Edit, {1677, 1678, 1689, 1344, 1443, 1447}}, {UpDown, {1349, 1346, 1444, 1448}}, {DropList, {1350}}, {OwnerList, {1352, 1351, 1692}}, {Check, {1581, 1056, 1054, 1234}}, {Group, {1450, 1441}}, {Push, {1679, 1680, 1602, 1684, 1342, 1032, 1, 2, 9}}, {Picture, {2217, 2219, 2218, 2368, 1451, 2547, 1693, 1439, 1440}}, {OwnerListBox, {1681}}, {Trackbar, {1675, 1696, 1697}}, {Any, {1069}}}},
      {2055, false, {{Text, {2058, 2059, 1041, 2063, 2065, 1604, 1390, 1606, 1392, 2548, 2549, 2079, 2081}}, {Edit, {2240, 2241}}, {UpDown, {1376, 1378}}, {DropList, {2238, 1051}}, {OwnerList, {2064, 2066, 2080, 2082}}, {Check, {2237, 2239, 2077}}, {Group, {1703, 1704}}, {Push, {2060, 2550, 1032, 1, 2, 9}}, {Picture, {2195, 2196, 2236}}, {Any, {1069}}}},
      {223, false, {{Text, {2058, 2059, 1041, 2063, 2065, 1604, 1390, 1606, 2549, 2573, 2079, 2081, 2604, 2605, 2607, 2609, 2611}}, {Edit, {2240, 2241}}, {UpDown, {1376, 1378}}, {DropList, {2238, 1051, 2608}}, {OwnerList, {2064, 2066, 2080, 2082, 2610, 2612}}, {Check, {2237, 2239, 2602}}, {Group, {1703, 1704, 2601}}, {Push, {2060, 2550, 2606, 1032, 1, 2, 9}}, {Picture, {2195, 2196, 2603, 2236}}, {Any, {1069}}}},
      {191, false, {{Text, {1041, 1604, 1390, 1606, 1392, 2573}}, {Edit, {2240, 2241}}, {UpDown, {1376, 1378}}, {DropList, {2238, 1051}}, {Check, {2237, 2239}}, {Group, {1703, 1704}}, {Push, {1032, 1, 2, 9}}, {Picture, {2195, 2196, 2236}}, {Any, {1069}}}},
      {119, false, {{Text, {2122, 1435, 2123, 1271, 1274, 1016}}, {MultiEdit, {1436}}, {OwnerList, {1272, 1275}}, {Push, {1277, 1278, 1437, 1438, 1032, 1, 2, 9}}, {Picture, {3289, 1192, 1197, 1015}}, {OwnerListBox, {1326}}, {Any, {1069}}}},
      {212, false, {{Text, {2122, 1435, 2123, 1271, 1274, 1016}}, {OwnerList, {1272, 1275}}, {Check, {3168}}, {Push, {1277, 1278, 1437, 1438, 1032, 1, 2, 9}}, {Picture, {3289, 1192, 1197, 1015}}, {OwnerListBox, {1326, 3169}}, {Report, {3170}}, {Any, {1069}}}},
      {195, false, {{Text, {2122, 2123, 1271, 1016}}, {OwnerList, {1272}}, {Push, {1143, 1210, 1278, 1032, 1, 2, 9}}, {Picture, {3289, 1192, 1197, 1015}}, {OwnerListBox, {1326}}, {Any, {1069}}}},
      {127, false, {{Text, {1562, 1567, 1571, 1573, 1617, 1016}}, {Edit, {1572, 1574}}, {OwnerList, {1619}}, {Group, {1570}}, {Push, {1564, 1565, 1566, 1569, 1, 2, 9}}, {Picture, {1643, 1015}}, {OwnerReport, {1563, 1568}}, {Any, {1069}}}},
      {194, false, {{Text, {1562, 1567, 1571, 1573, 1617, 1016}}, {Edit, {1572, 1574}}, {OwnerList, {1619}}, {Group, {1570}}, {Push, {1564, 1565, 1566, 1569, 1, 2, 9}}, {Picture, {1643, 1015}}, {OwnerReport, {1563, 1568}}, {Any, {1069}}}},
      {3108, false, {{Text, {3109, 3115, 3118, 3120, 3123, 3124, 3127, 3130, 3132, 3135, 3136, 3139}}, {Edit, {3121, 3133}}, {UpDown, {3122, 3134}}, {OwnerList, {3116, 3119, 3125, 3128, 3131, 3137, 3140}}, {Check, {3114, 3126, 3138}}, {Group, {3112, 3113}}, {Push, {3111, 3117, 3129, 1032, 1, 2, 9}}, {Picture, {3259, 3260}}, {OwnerReport, {3110}}, {Any, {1069}}}},
      {3141, false, {{Text, {3142}}, {Push, {1, 2, 9}}, {OwnerReport, {3143}}, {Any, {1069}}}},
      {221, false, {{Text, {3290, 1016}}, {Edit, {3291}}, {Push, {3292, 1, 2, 9}}, {Picture, {1015}}, {Any, {1069}}}},
      {222, false, {{Text, {3293, 3294}}, {Push, {1, 2}}, {Any, {1069}}}},
      {3229, false, {{Text, {2599}}, {OwnerList, {2598}}, {Check, {2597}}, {Push, {1, 2}}, {Any, {1069}}}},
      {144, false, {{Text, {1731, 1732, 1736, 1737, 1744, 1749, 1747}}, {DropList, {1727, 1728, 1729, 1730, 1735, 1738, 1743}}, {Check, {1720, 1723, 1726}}, {Radio, {1721, 1722, 1724, 1725}}, {Group, {1719}}, {Push, {1032, 1, 2, 9}}, {Trackbar, {1748, 1739}}, {Any, {1069}}}},
      {2124, false, {{Push, {1, 2, 9}}, {Tabs, {2125}}, {Any, {1069}}}},
      {2126, true, {{Text, {2131, 2132, 2136, 2137, 2141, 2143}}, {DropList, {2129, 2142}}, {OwnerList, {2144}}, {Check, {2128, 2130, 2134, 2135, 2139}}, {Group, {2127, 2140}}, {Push, {2133, 2138, 2581, 1032}}, {Picture, {2230}}}},
      {2145, true, {{Text, {2150, 2154, 2152, 2156, 2160, 2162}}, {OwnerList, {2151, 2155, 2153, 2157, 2161, 2105}}, {Radio, {2147, 2148}}, {Group, {2149, 2159}}, {Push, {2158, 2164, 2581, 1032}}, {Picture, {2146}}}},
      {192, true, {{Text, {2150, 2154, 2152, 2156, 2160, 2162}}, {OwnerList, {2151, 2155, 2153, 2157, 2161, 2105}}, {Radio, {2147, 2148}}, {Group, {2149, 2159}}, {Push, {2158, 2164, 2581, 1032}}, {Picture, {2146}}}},
      {2090, false, {{Text, {2091, 2093, 2097, 2568, 2098, 2099, 2120, 2569, 2121}}, {Edit, {2095, 2101}}, {UpDown, {2096, 2102}}, {OwnerList, {2092}}, {Push, {1032, 1, 2, 9}}, {Trackbar, {2094, 2100}}, {Any, {1069}}}},
      {2103, false, {{Text, {2104, 2106, 2111, 2570, 2112}}, {Edit, {2109}}, {UpDown, {2110}}, {OwnerList, {2105}}, {Push, {1032, 1, 2, 9}}, {Trackbar, {2108}}, {Any, {1069}}}},
      {216, false, {{Text, {3211, 3214, 3219, 3218, 3220, 3222, 3226, 3227, 3228}}, {Edit, {3216, 3224}}, {UpDown, {3217, 3225}}, {OwnerList, {3212}}, {Push, {1032, 1, 2, 9}}, {Picture, {3213, 3221}}, {Trackbar, {3215, 3223}}, {Any, {1069}}}},
      {3270, false, {{Text, {1683, 1685, 2141, 2143, 2150, 2152, 2154, 2156}}, {Edit, {1678}}, {DropList, {2129, 1350, 2142}}, {OwnerList, {2144, 2151, 2153, 2155, 2157}}, {Push, {1032, 1, 2, 9}}, {Any, {1069}}}},
      {198, false, {{Text, {2367, 2154, 1016}}, {DropList, {2129}}, {OwnerList, {2155}}, {Push, {1032, 1, 2, 9}}, {Picture, {1015}}, {Any, {1069}}}},
      {215, false, {{Text, {3172, 3173, 3171}}, {Password, {3174}}, {OwnerList, {3175}}, {Push, {1, 2, 9}}, {Picture, {3176, 3179}}, {Tabs, {3177}}, {Any, {3178, 1069}}}},
      {213, true, {{Text, {3183, 3184, 3189, 3190}}, {OwnerList, {3181}}, {Check, {3180, 3182, 3186, 3188, 3192}}, {Push, {3185, 3191, 3193, 1032}}, {Picture, {3187}}}},
      {214, true, {{Text, {3196, 3194, 3199, 3203, 3206, 3209}}, {DropList, {3197, 3207}}, {OwnerList, {3195, 3200, 3204, 3210}}, {Push, {3201, 1032}}, {Picture, {3261, 3198, 3202, 3205, 3208}}}},
      {129, false, {{Radio, {1355, 1356, 1357, 1358, 1359, 1360, 1361}}, {Group, {1381, 1382}}, {Push, {1032, 1, 2, 9}}, {Any, {1069}}}},
      {126, false, {{Text, {1532, 1537, 1542, 1544, 1621, 1016}}, {Edit, {1543, 1545}}, {OwnerList, {1622}}, {Group, {1541}}, {Push, {1534, 1535, 1536, 1540, 1, 2, 9}}, {Picture, {1015}}, {OwnerReport, {1533, 1538}}, {Any, {1069}}}},
      {197, false, {{Text, {2357, 2358, 2359, 1452, 1456, 1457, 1458, 1462, 1463}}, {Edit, {2360, 1453, 1459}}, {UpDown, {2361, 1454, 1460}}, {Push, {1032, 1, 2, 9}}, {Trackbar, {2363, 1733, 1734}}, {Any, {2362, 2366, 2364, 1455, 2365, 1461, 1069}}}},
      {145, false, {{Text, {1452, 1456, 1457, 1458, 1462, 1463, 1470}}, {Edit, {1453, 1459, 1471}}, {UpDown, {1454, 1460, 1472}}, {Push, {1032, 1, 2, 9}}, {Trackbar, {1733, 1734, 1474}}, {Any, {1069}}}},
      {146, false, {{DropList, {1745}}, {Radio, {1740, 1741}}, {Push, {1393, 1528, 1032, 1, 2, 9}}, {Tabs, {1752}}, {Any, {1753, 1069}}}},
      {147, true, {{Text, {1742, 1452, 1458, 1470}}, {Edit, {1453, 1459, 1471}}, {UpDown, {1454, 1460, 1472}}, {DropList, {1743}}, {Trackbar, {1733, 1734, 1474}}}},
      {148, true, {{Text, {1754, 1759, 1766, 1481}}, {Edit, {1755, 1760, 1767, 1482}}, {UpDown, {1756, 1761, 1768, 1483}}, {Trackbar, {1757, 1762, 1769, 1484}}}},
      {189, true, {{Text, {2267, 2272, 2275, 2269}}, {OwnerList, {2268, 2273, 2276, 2270}}, {Check, {2274}}}},
      {149, true, {{Text, {1746, 1750}}, {DropList, {1747, 1751}}, {Check, {1776}}}},
      {162, true, {{Text, {1883, 1885}}, {DropList, {1884, 1886}}}},
      {228, false, {{Text, {3396, 3444, 1016}}, {OwnerList, {3397, 3445}}, {Group, {3395}}, {Push, {3450, 1032, 1, 2, 9}}, {Picture, {3407, 3409, 1015}}, {Tabs, {3418}}, {Any, {3398, 1069}}}},
      {230, true, {{Text, {3392, 2229}}, {OwnerList, {3393}}, {Push, {3451}}, {Picture, {3394, 2228}}}},
      {231, true, {{Text, {3447, 3453}}, {OwnerList, {3448}}, {Push, {3449}}, {Picture, {3446, 3452}}}},
      {229, false, {{Text, {3399, 3404, 3429, 3427, 3425, 3406, 3419, 3410, 3412, 3414, 3423, 3424}}, {OwnerList, {3405, 3430, 3428, 3426, 3408, 3420, 3411, 3413, 3415, 3421, 3422}}, {Check, {3416}}, {Group, {3402, 3401}}, {Push, {3403, 1032, 1, 2, 9}}, {Picture, {3443, 3442, 3441, 3440, 3439, 3438, 3437, 3436, 3431, 3432, 3433, 3434, 3435, 3417}}, {Report, {3400}}, {Any, {1069}}}},
      {122, false, {{Text, {1507, 1465, 1466, 1467, 1502, 1468, 1469, 1471, 1523, 1398, 1625, 1630, 1408}}, {OwnerList, {1509, 1353, 1334, 1330, 1504, 1354, 1335, 1332, 1524, 1627, 1525}}, {Check, {1526}}, {Radio, {1475, 1477}}, {Group, {1506, 1501, 1473}}, {Push, {1393, 1528, 1032, 1, 2, 9}}, {Picture, {1508, 1400, 1401, 1510, 1503, 1402, 1403, 1505, 1482, 1527, 1629, 1486, 1530, 1529}}, {Any, {1069}}}},
      {2507, false, {{Text, {1507, 1465, 1466, 1467, 1502, 1468, 1469, 1471, 1523, 1398, 1625}}, {OwnerList, {1509, 1353, 1334, 1330, 1504, 1354, 1335, 1332, 1524, 1627}}, {Check, {1526}}, {Radio, {1475, 1477}}, {Group, {1506, 1501, 1473}}, {Push, {1393, 1528, 1032, 1, 2, 9}}, {Picture, {1508, 1400, 1401, 1510, 1503, 1402, 1403, 1505, 1482, 1527, 1629, 1530, 1529}}, {Any, {1069}}}},
      {124, false, {{Text, {1507, 1465, 1466, 1467, 1502, 1468, 1471, 1523, 1398, 1625}}, {OwnerList, {1509, 1353, 1334, 1330, 1504, 1354, 1332, 1524, 1627}}, {Check, {1526}}, {Radio, {1475, 1477}}, {Group, {1506, 1501, 1473}}, {Push, {1393, 1528, 1032, 1, 2, 9}}, {Picture, {1508, 1400, 1401, 1510, 1503, 1402, 1505, 1482, 1527, 1629, 1530, 1529}}, {Any, {1069}}}},
      {2589, false, {{Text, {1507, 1465, 1466, 1467, 1502, 1468, 1469, 1471, 1511, 1514, 1517, 1520, 1523, 1398, 1625}}, {OwnerList, {1509, 1353, 1334, 1330, 1504, 1354, 1335, 1332, 1513, 1516, 1519, 1522, 1524, 1627}}, {Check, {1526}}, {Group, {1506, 1501, 1473}}, {Push, {1393, 1528, 1032, 1, 2, 9}}, {Picture, {1508, 1400, 1401, 1510, 1503, 1402, 1403, 1505, 1512, 1515, 1518, 1521, 1482, 1527, 1629, 1530, 1529}}, {Any, {1069}}}},
      {128, false, {{Text, {1507, 1465, 1466, 1467, 1589, 1502, 1468, 1469, 1471, 1597, 1511, 1514, 1517, 1520, 1582, 1523, 1398, 1625}}, {OwnerList, {1509, 1353, 1334, 1330, 1592, 1504, 1354, 1335, 1332, 1599, 1513, 1516, 1519, 1522, 1584, 1524, 1627}}, {Check, {1526}}, {Group, {1506, 1501, 1473}}, {Push, {1393, 1528, 1032, 1, 2, 9}}, {Picture, {1508, 1400, 1401, 1510, 1594, 1503, 1402, 1403, 1505, 1601, 1512, 1515, 1518, 1521, 1587, 1482, 1527, 1629, 1530, 1529}}, {Any, {1069}}}},
      {2505, false, {{Text, {1507, 1465, 1466, 1467, 1589, 1502, 1468, 1469, 1471, 1597, 1511, 1514, 1517, 1520, 1582, 1523, 1398, 1625}}, {OwnerList, {1509, 1353, 1334, 1330, 1592, 1504, 1354, 1335, 1332, 1599, 1513, 1516, 1519, 1522, 1584, 1524, 1627}}, {Check, {2510, 2509, 2511, 1526}}, {Group, {1506, 1501, 1473}}, {Push, {1393, 1528, 1032, 1, 2, 9}}, {Picture, {1508, 1400, 1401, 1510, 1594, 2514, 1503, 1402, 1403, 1505, 1601, 2513, 1512, 1515, 1518, 1521, 1587, 2515, 1482, 1527, 1629, 1530, 1529}}, {Any, {1069}}}},
      {123, false, {{Text, {1507, 1465, 1466, 1467, 1502, 1468, 1469, 1471}}, {OwnerList, {1509, 1353, 1334, 1330, 1504, 1354, 1335, 1332}}, {Radio, {1475, 1477}}, {Group, {1506, 1501, 1473}}, {Push, {1032, 1, 2, 9}}, {Picture, {1508, 1400, 1401, 1510, 1503, 1402, 1403, 1505}}, {Any, {1069}}}},
      {2506, false, {{Text, {1507, 1465, 1466, 1467, 1502, 1468, 1469, 1471, 1511, 1514, 1517, 1520}}, {OwnerList, {1509, 1353, 1334, 1330, 1504, 1354, 1335, 1332, 1513, 1516, 1519, 1522}}, {Check, {2510, 2509, 2511}}, {Group, {1506, 1501, 1473}}, {Push, {1032, 1, 2, 9}}, {Picture, {1508, 1400, 1401, 1510, 2514, 1503, 1402, 1403, 1505, 2513, 1512, 1515, 1518, 1521, 2515}}, {Any, {1069}}}},
      {125, false, {{Text, {1632, 1465, 1466, 1467, 1468, 1471}}, {OwnerList, {1634, 1353, 1334, 1330, 1354, 1332}}, {Radio, {1475, 1477}}, {Group, {1506, 1501, 1473}}, {Push, {1032, 1, 2, 9}}, {Picture, {1636, 1400, 1401, 1510, 1402, 1505}}, {Any, {1069}}}},
      {2508, false, {{Text, {1632, 1465, 1466, 1467, 1468, 1469, 1471}}, {OwnerList, {1634, 1353, 1334, 1330, 1354, 1335, 1332}}, {Radio, {1475, 1477}}, {Group, {1506, 1501, 1473}}, {Push, {1032, 1, 2, 9}}, {Picture, {1636, 1400, 1401, 1510, 1402, 1403, 1505}}, {Any, {1069}}}},
      {2590, false, {{Text, {1632, 1465, 1466, 1467, 1468, 1469, 1471, 1514, 1517, 1520}}, {OwnerList, {1634, 1353, 1334, 1330, 1354, 1335, 1332, 1516, 1519, 1522}}, {Group, {1506, 1501, 1473}}, {Push, {1032, 1, 2, 9}}, {Picture, {1636, 1400, 1401, 1510, 1402, 1403, 1505, 1515, 1518, 1521}}, {Any, {1069}}}},
      {2529, false, {{Text, {1467, 1471, 1520}}, {OwnerList, {1330, 1332, 1522}}, {Group, {1506, 1501, 1473}}, {Push, {1032, 1, 2, 9}}, {Picture, {1510, 1505, 1521}}, {Any, {1069}}}},
      {2530, false, {{Text, {1467, 1471, 1520}}, {OwnerList, {1330, 1332, 1522}}, {Group, {1506, 1501, 1473}}, {Push, {1032, 1, 2, 9}}, {Picture, {1510, 1505, 1521}}, {Any, {1069}}}},
      {167, false, {{Text, {1900, 1905}}, {Edit, {1901}}, {MultiEdit, {1906}}, {OwnerList, {1903}}, {Check, {1902, 1904}}, {Push, {1, 2, 9}}, {Picture, {1995}}, {Any, {1069}}}},
      {220, false, {{Text, {1900, 1905}}, {Edit, {1901}}, {MultiEdit, {1906}}, {OwnerList, {1903}}, {Check, {1902, 1904, 1920, 1921, 1922, 1923, 1924, 1925, 1926, 1928}}, {Group, {1919}}, {Push, {1034, 1032, 1, 2, 9}}, {Picture, {1995}}, {Any, {1069}}}},
      {170, false, {{Text, {3149}}, {Check, {1920, 1921, 1922, 1923, 1924, 1925, 1926, 1928}}, {Group, {1919}}, {Push, {1034, 1032, 1, 2, 9}}, {Picture, {1995}}, {Any, {1069}}}},
      {168, false, {{Text, {1918, 1900, 1905, 1016}}, {Edit, {1901}}, {MultiEdit, {1906}}, {OwnerList, {1903}}, {Check, {1902, 1904}}, {Group, {1917, 1199}}, {Push, {1908, 1909, 1910, 1911, 1912, 1913, 1914, 1, 2, 9}}, {Picture, {1927, 1929, 1235, 1015}}, {OwnerListBox, {1907}}, {Report, {1916}}, {Tabs, {1915}}, {Any, {1069}}}},
      {169, true, {{Text, {1900, 1905}}, {Edit, {1901}}, {MultiEdit, {1906}}}},
      {132, false, {{Text, {1394, 1395, 1340, 1422, 1396, 2119, 1341, 1397, 2229, 1016}}, {Edit, {1424, 1421, 1419}}, {Password, {2027}}, {Group, {1576, 1415}}, {Push, {1032, 1, 2, 9}}, {Picture, {2536, 2537, 2587, 2228, 1015}}, {Any, {1069}}}},
      {3356, false, {{Text, {1394, 1395, 1340, 1422, 1396, 2119, 1341, 1397, 3358, 2229, 1016}}, {Edit, {1424, 1421, 1419}}, {Password, {2027}}, {Check, {3361}}, {Radio, {3359, 3360}}, {Group, {1576, 1415}}, {Push, {1032, 1, 2, 9}}, {Picture, {2536, 2537, 3357, 3457, 2587, 2228, 1015}}, {Any, {1069}}}},
      {199, false, {{Text, {1394, 1395, 1340, 1422, 1016}}, {Edit, {1424}}, {Password, {2027}}, {Group, {1576, 1415}}, {Push, {1032, 1, 2, 9}}, {Picture, {2588, 1015}}, {Any, {1069}}}},
      {2171, false, {{Text, {1873, 2173, 1876, 2176}}, {Edit, {1874, 1870}}, {Password, {2028, 2029}}, {Radio, {1871, 1872}}, {Group, {2172, 2175}}, {Push, {2174, 2177, 1, 2, 9}}, {Picture, {1015}}, {Any, {1069}}}},
      {2178, false, {{Text, {2179, 2181, 2183, 2185}}, {Edit, {2182, 2184}}, {Password, {2186}}, {OwnerList, {2180}}, {Push, {1, 2, 9}}, {Any, {1069}}}},
      {188, false, {{Check, {999}}, {Group, {2172}}, {Push, {2177, 1, 2}}, {Any, {1069}}}},
      {3362, false, {{Text, {3363, 3365}}, {Edit, {3364}}, {Push, {1032, 1, 2, 9}}, {Any, {1069}}}},
      {154, false, {{Text, {3281, 1016}}, {Edit, {1857}}, {Password, {3282}}, {Check, {1851}}, {Radio, {1852, 1855}}, {Group, {1853}}, {Push, {1032, 1, 2, 9}}, {Picture, {3283, 1015}}, {Any, {1069}}}},
      {137, false, {{Text, {1616, 1016}}, {OwnerList, {1610}}, {Group, {1139, 1284}}, {Push, {1102, 1098, 1612, 1105, 1032, 1, 2, 9}}, {Picture, {1235, 1015}}, {TabList, {1609}}, {OwnerReport, {1539}}, {Any, {1069}}}},
      {155, false, {{Text, {1845, 1859, 1861, 1005, 1084, 1089, 1097, 3255, 3256, 3258, 1016}}, {OwnerList, {1860, 1862, 1003, 1086, 1091, 1094, 3257}}, {Push, {1, 2, 9}}, {Picture, {1015}}, {OwnerReport, {1844}}, {Any, {1069}}}},
      {165, false, {{Text, {1845, 1859, 1861, 1005, 1089, 1097, 1016}}, {OwnerList, {1860, 1862, 1003, 1091, 1094}}, {Push, {1, 2, 9}}, {Picture, {1015}}, {OwnerReport, {1844}}, {Any, {1069}}}},
      {166, false, {{Text, {1845, 1859, 1861, 1005, 1016}}, {OwnerList, {1860, 1862, 1003}}, {Push, {1, 2, 9}}, {Picture, {1015}}, {OwnerReport, {1844}}, {Any, {1069}}}},
      {3301, false, {{Text, {1845, 1859, 1861, 1005, 1084, 1089, 1097, 3255, 3256, 3258, 3305, 1016}}, {OwnerList, {1860, 1862, 1003, 1086, 1091, 1094, 3257}}, {Push, {1, 2, 9}}, {Picture, {1015}}, {OwnerReport, {1844}}, {Any, {1069}}}}
  };
  return cases;
}

// Loads the library with the templates once for the whole suite. The tests reach it in two ways:
// Parse reads the raw template resource without creating any window, while Open creates a real
// dialog from it. Size and style checks use the first way, and checks of control behaviour and
// drawn text use the second.
struct Library : ::testing::Test {
  // A failed load leaves the handle null and is not reported here; SetUp turns it into a failure
  // of each test.
  static void SetUpTestSuite() { templates = LoadLibraryW(u"QXVLIBWS.DLL"); }
  static void TearDownTestSuite() {
    // The handle is cleared after the release, so nothing that runs later can mistake it for a
    // loaded module. Any dialog made from these templates has to be destroyed before this point.
    if (templates) FreeLibrary(templates);
    templates = nullptr;
  }
  // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use the
  // handle without checking it again.
  void SetUp() override { ASSERT_NE(templates, nullptr); }
  // Finds the dialog resource with this number and hands its bytes to the parser. Returns false
  // with the reason in why, either from here when the resource does not exist or from the parser.
  // Both pointers must be valid, because why is written without a check.
  static bool Parse(WORD id, qxvu::DialogTemplate* t, std::string* why) {
    // The template is stored under a number and not a name, so the number has to be wrapped in the
    // form that the resource functions take for a name.
    HRSRC r = FindResourceW(templates, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (!r) {
      *why = "no template";
      return false;
    }
    // The locked pointer refers to memory of the loaded module, so there is nothing to free, but
    // it is good only while the library stays loaded. The resource size goes along to tell the
    // parser where the data ends.
    return qxvu::ParseDialogTemplate(LockResource(LoadResource(templates, r)), SizeofResource(templates, r), t, why);
  }
  // Returns the first item with this id, or null if the template has none. The pointer leads into
  // t.items, so it must not outlive the template or be kept across a change to that list.
  static const qxvu::DialogItem* Item(const qxvu::DialogTemplate& t, WORD id) {
    // Only the low 16 bits are compared, since the item may hold a wider id than the WORD used in
    // the tables. An item stored with 0xFFFFFFFF therefore counts as 0xFFFF.
    for (const auto& it : t.items)
      if ((it.id & 0xFFFF) == id) return &it;
    return nullptr;
  }
  static HMODULE templates;
};
// The static member needs this one definition outside the class. It stays null until the suite is
// set up.
HMODULE Library::templates = nullptr;

// Works on the parsed templates alone. The checks inside the loop are mostly non-fatal, so one run
// lists the problems of many templates together, and the trace adds the template number to each
// message.
TEST_F(Library, EachTemplateHoldsItsControlsWithTheirKindsAndNoIdTwice) {
  for (const FamilyCase& c : Cases()) {
    SCOPED_TRACE("template " + std::to_string(c.id));
    qxvu::DialogTemplate t;
    std::string why;
    // This one is fatal, because without a parsed template there is nothing to compare. It ends
    // the whole test, so the templates after the failing one are not looked at in that run.
    ASSERT_TRUE(Parse(c.id, &t, &why)) << why;
    // Dialog code finds a control by its id and gets the first match, so a second control with the
    // same id could not be reached that way. The set starts empty for each template, since
    // different templates share ids freely, such as 1 and 2.
    std::set<DWORD> seen;
    for (const auto& it : t.items) {
      const DWORD id = it.id & 0xFFFF;
      // 0xFFFF is the 16-bit form of -1, the customary id for controls that no code addresses.
      // Several of them may stand in one template, so they are left out of the duplicate check.
      if (id != 0xFFFF) {
        EXPECT_TRUE(seen.insert(id).second) << "control " << id << " twice";
      }
    }
    for (const KindIds& k : c.controls)
      for (WORD id : k.ids) {
        const qxvu::DialogItem* it = Item(t, id);
        // A missing control is recorded without ending the test, and the rest of the loop body is
        // skipped because it dereferences the item.
        if (!it) {
          ADD_FAILURE() << "control " << id << " missing";
          continue;
        }
        // An empty string means that the item matches its kind. Comparing the string instead of a
        // flag puts the description of the mismatch into the failure message.
        EXPECT_EQ(KindProblem(*it, k.kind), "") << "control " << id;
      }
    if (c.tabPage) {
      EXPECT_TRUE(t.style & WS_CHILD) << "a tab page is a child dialog";
      // This style lets a dialog act as a part of another one, so that keyboard navigation runs
      // through the controls of the page together with those of its host.
      EXPECT_TRUE(t.style & DS_CONTROL);
      // WS_CAPTION consists of two bits, the border bit and the dialog-frame bit, so a plain
      // non-zero test would also reject a page that merely has a border. Only both bits together
      // make a title bar, which is why the masked value is compared with the whole constant here
      // and in the pop-up branch.
      EXPECT_FALSE((t.style & WS_CAPTION) == WS_CAPTION);
    } else {
      EXPECT_TRUE(t.style & WS_POPUP) << "a pop-up is a top-level dialog";
      EXPECT_EQ(t.style & WS_CAPTION, (DWORD)WS_CAPTION);
      EXPECT_FALSE(t.title.empty()) << "a pop-up has a fallback caption";
    }
  }
}

// Dialogs that host tab pages lay them on a placeholder that lies in the tab control's display
// area; each page fits there whole. The copy-protect edit dialog centres its pages in the tab
// control's display area itself, so they must fit the tab control below its tab row.
TEST_F(Library, TabPagesFitTheirPlaceInsideTheTabControl) {
  // One dialog with a tab control and the pages it shows. A placeholder of 0 means that the dialog
  // has none and that its pages are measured against the tab control itself.
  struct Host {
    WORD dialog, tab, placeholder;
    std::vector<WORD> pages;
  };
  for (const Host& c : std::vector<Host>{{215, 3177, 3178, {213, 214}},
                                         {146, 1752, 1753, {147, 148, 149, 162, 189}},
                                         {228, 3418, 3398, {230, 231}},
                                         {2124, 2125, 0, {2126, 2145, 192}}}) {
    SCOPED_TRACE("template " + std::to_string(c.dialog));
    qxvu::DialogTemplate t;
    std::string why;
    ASSERT_TRUE(Parse(c.dialog, &t, &why)) << why;
    const qxvu::DialogItem* tab = Item(t, c.tab);
    ASSERT_NE(tab, nullptr);
    // From here on, place is the rectangle that limits the pages, whichever of the two controls
    // supplies it. The null check below covers a placeholder that is listed but absent from the
    // template.
    const qxvu::DialogItem* place = c.placeholder ? Item(t, c.placeholder) : tab;
    ASSERT_NE(place, nullptr);
    // Top is the first row that a page may use. A placeholder already starts below the tab row, so
    // its own y counts; otherwise 12 units are set aside for the tabs. These are template
    // coordinates in dialog units, not pixels, so host and page compare directly only as long as
    // both use the same dialog font.
    const int top = c.placeholder ? place->y : tab->y + 12;
    // A placeholder has to lie inside the tab control on all four sides, with the tab row excluded
    // at the top. Only then does fitting the placeholder also mean fitting the tab control, which
    // the page checks below rely on.
    if (c.placeholder) {
      EXPECT_FALSE(place->style & WS_VISIBLE) << "the placeholder itself is not shown";
      EXPECT_GE(place->x, tab->x);
      EXPECT_GE(place->y, tab->y + 12) << "below the tab strip";
      EXPECT_LE(place->x + place->cx, tab->x + tab->cx);
      EXPECT_LE(place->y + place->cy, tab->y + tab->cy);
    }
    for (WORD page : c.pages) {
      qxvu::DialogTemplate p;
      ASSERT_TRUE(Parse(page, &p, &why)) << why;
      EXPECT_LE(p.cx, place->cx) << "page " << page;
      // The room is the distance from top to the lower edge of the place. With a placeholder this
      // is simply its height. Without one, a tab control at y 20 with height 200 gives top 32 and
      // a lower edge of 220, so a page may be up to 188 units high.
      EXPECT_LE(p.cy, place->y + place->cy - top) << "page " << page;
    }
  }
}

// Stands in for the real dialog procedures and changes nothing, so the tests see the controls just
// as the template creates them. Returning true for WM_INITDIALOG lets the system set the initial
// focus, and false for other messages leaves them to the default dialog handling.
INT_PTR CALLBACK Quiet(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// The tab page templates are created inside a dialog of their family, as their dialogs do.
const std::map<WORD, WORD> kPageParents = {{213, 215}, {214, 215}, {147, 146}, {148, 146}, {149, 146}, {162, 146},
                                           {189, 146}, {230, 228}, {231, 228}, {2126, 2124}, {2145, 2124}, {192, 2124},
                                           {169, 168}};

// Creates the dialog modeless, so the call returns at once and the test can send messages to the
// controls. For a tab page the host is created first and returned through parent; for other
// templates parent becomes null. The result is null if creation fails. The caller owns both
// windows and has to destroy them.
HWND Open(HMODULE templates, WORD id, HWND* parent) {
  *parent = nullptr;
  auto p = kPageParents.find(id);
  if (p != kPageParents.end() && p->second) *parent = CreateDialogParamW(templates, MAKEINTRESOURCEW(p->second), nullptr, Quiet, 0);
  return CreateDialogParamW(templates, MAKEINTRESOURCEW(id), *parent, Quiet, 0);
}

// Up-down controls and the edits they belong to: each takes the edit before it as its buddy.
// Only the numbering edit lets its up-down control write the number; every other dialog writes
// its own texts, which an integer display would overwrite.
TEST_F(Library, UpDownControlsTakeTheirEditsAsBuddies) {
  // An up-down control and the edit it must have found as its buddy in the finished dialog.
  struct Buddy {
    WORD updown, edit;
    bool integerDisplay;  // the up-down control writes its number into the edit
  };
  // The expected display belongs to the pair within its dialog, not to the ids. Up-down 1454 with
  // edit 1453 writes its number in 197 but must leave the text alone in 145 and 147. In this table
  // the writing pairs are 1715 in 142 and the three pairs of 197.
  const std::vector<std::pair<WORD, std::vector<Buddy>>> buddies = {
    {2551, {{2556, 2555, false}, {1378, 2241, false}}},
    {183, {{2110, 2109, false}}},
    {142, {{1715, 1714, true}, {1376, 2240, false}, {1378, 2241, false}}},
    {111, {{1349, 1689, false}, {1346, 1344, false}, {1444, 1443, false}, {1448, 1447, false}}},
    {2055, {{1376, 2240, false}, {1378, 2241, false}}},
    {223, {{1376, 2240, false}, {1378, 2241, false}}},
    {191, {{1376, 2240, false}, {1378, 2241, false}}},
    {3108, {{3122, 3121, false}, {3134, 3133, false}}},
    {2090, {{2096, 2095, false}, {2102, 2101, false}}},
    {2103, {{2110, 2109, false}}},
    {216, {{3217, 3216, false}, {3225, 3224, false}}},
    {197, {{2361, 2360, true}, {1454, 1453, true}, {1460, 1459, true}}},
    {145, {{1454, 1453, false}, {1460, 1459, false}, {1472, 1471, false}}},
    {147, {{1454, 1453, false}, {1460, 1459, false}, {1472, 1471, false}}},
    {148, {{1756, 1755, false}, {1761, 1760, false}, {1768, 1767, false}, {1483, 1482, false}}}
  };
  for (const auto& [dialog, pairs] : buddies) {
    SCOPED_TRACE("template " + std::to_string(dialog));
    HWND parent;
    HWND d = Open(templates, dialog, &parent);
    ASSERT_NE(d, nullptr);
    for (auto [updown, edit, integerDisplay] : pairs) {
      HWND ud = GetDlgItem(d, updown), ed = GetDlgItem(d, edit);
      ASSERT_NE(ud, nullptr) << updown;
      ASSERT_NE(ed, nullptr) << edit;
      // An up-down control that picks its buddy automatically takes the window just before it in
      // creation order. The order of the items in the template therefore matters: putting another
      // control between the edit and its up-down control would change the answer here.
      EXPECT_EQ((HWND)SendMessageW(ud, UDM_GETBUDDY, 0, 0), ed) << "up-down " << updown;
      // The edit first gets a text that no integer display would produce. If the up-down control
      // writes into its buddy, setting the position replaces 1.5 with 42; if it does not, 1.5 is
      // still there afterwards. Either result is distinct, so a wrong style shows up in both
      // directions.
      SetWindowTextW(ed, u"1.5");
      // The range has to come before the position, because a position outside the current range is
      // clamped to it. With 0 to 99 in place, 42 is kept as it is.
      SendMessageW(ud, UDM_SETRANGE32, 0, 99);
      SendMessageW(ud, UDM_SETPOS32, 0, 42);
      WCHAR text[16] = {};
      GetWindowTextW(ed, text, 16);
      // The buffer is wrapped in a string so that the characters are compared and not the
      // addresses.
      EXPECT_EQ(std::u16string(text), integerDisplay ? u"42" : u"1.5") << "up-down " << updown;
    }
    // The page goes before its host. Destroying the host first would destroy its child windows
    // too, and the page handle would then be stale.
    DestroyWindow(d);
    if (parent) DestroyWindow(parent);
  }
}

// Radio buttons that choose one value together: a click checks one member and clears the others
// of its set, and leaves every other set of the dialog as it was.
TEST_F(Library, RadioClicksStayWithinTheirSet) {
  // Each inner list is one set, in the order in which the test clicks it. The order matters to the
  // expectations below, which rely on the first and last member of each set. Templates 144 and 129
  // have two sets each and so also show whether a click leaks into the neighbouring set.
  const std::vector<std::pair<WORD, std::vector<std::vector<WORD>>>> radioSets = {
    {183, {{2167, 2168}}},
    {144, {{1721, 1722}, {1724, 1725}}},
    {2145, {{2147, 2148}}},
    {192, {{2147, 2148}}},
    {129, {{1355, 1356, 1357}, {1358, 1359, 1360, 1361}}},
    {146, {{1740, 1741}}},
    {122, {{1475, 1477}}},
    {2507, {{1475, 1477}}},
    {124, {{1475, 1477}}},
    {123, {{1475, 1477}}},
    {125, {{1475, 1477}}},
    {2508, {{1475, 1477}}},
    {3356, {{3359, 3360}}},
    {2171, {{1871, 1872}}},
    {154, {{1852, 1855}}}
  };
  for (const auto& [dialog, sets] : radioSets) {
    SCOPED_TRACE("template " + std::to_string(dialog));
    HWND parent;
    HWND d = Open(templates, dialog, &parent);
    ASSERT_NE(d, nullptr);
    // Gives every set a known start with its first member checked. This call sets a single button
    // and clears no other, so it does not depend on the grouping that is being tested.
    for (const auto& set : sets) CheckDlgButton(d, set.front(), BST_CHECKED);
    for (size_t i = 0; i < sets.size(); ++i)
      for (WORD clicked : sets[i]) {
        // Sends a full click instead of setting the check state, because only a click makes
        // automatic radio buttons clear the rest of their group.
        SendDlgItemMessageW(d, clicked, BM_CLICK, 0, 0);
        for (size_t j = 0; j < sets.size(); ++j)
          for (WORD member : sets[j]) {
            // Sets are clicked in order and each from first to last member. So the current set has
            // just the clicked member checked, an earlier set still has its last member, and a
            // later one still has its first. In 129, after a click on 1356, 1358 must still be
            // checked; after a click on 1359 in the second set, 1357 must be the one left in the
            // first.
            const UINT want = j == i ? (member == clicked ? BST_CHECKED : BST_UNCHECKED)
                                     : (j < i ? (member == sets[j].back() ? BST_CHECKED : BST_UNCHECKED)
                                              : (member == sets[j].front() ? BST_CHECKED : BST_UNCHECKED));
            EXPECT_EQ(IsDlgButtonChecked(d, member), want) << "after clicking " << clicked << ": radio " << member;
          }
      }
    DestroyWindow(d);
    if (parent) DestroyWindow(parent);
  }
}

// Every text of a template fits its control in the dialog font as the window layer draws it, the
// caption fits the caption bar, and no control reaches beyond its dialog.
TEST_F(Library, TemplateTextsFitTheirControls) {
  // Needs real windows, because the size of a text depends on the font and on the pixel size that
  // the dialog units turn into. The loop reads only the id and the tab page flag of each case; the
  // controls come from the dialog itself.
  for (const FamilyCase& c : Cases()) {
    SCOPED_TRACE("template " + std::to_string(c.id));
    HWND parent;
    HWND d = Open(templates, c.id, &parent);
    ASSERT_NE(d, nullptr);
    RECT client;
    // The client rectangle starts at 0, 0, so right and bottom are the width and height that the
    // control edges are compared with.
    GetClientRect(d, &client);
    // Visits the direct children one after another, including controls that have no id of their
    // own and are not in the table.
    for (HWND w = GetWindow(d, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      WCHAR text[256] = {};
      GetWindowTextW(w, text, 256);
      const int id = GetDlgCtrlID(w);
      EXPECT_EQ(TextFitProblem(w, text), "") << "control " << id;
      RECT r;
      GetWindowRect(w, &r);
      // Window rectangles come in screen coordinates. The two corners are converted to the client
      // coordinates of the dialog, as otherwise the position of the dialog on the screen would
      // enter the comparison.
      MapWindowPoints(nullptr, d, (POINT*)&r, 2);
      EXPECT_LE(r.right, client.right) << "control " << id;
      WCHAR cls[32] = {};
      GetClassNameW(w, cls, 32);
      // The height given for a combo box in a template includes its drop-down list, so its lower
      // edge may lie beyond the dialog without anything being cut off. Its right edge is still
      // checked above. The class name is lowered first because window class names ignore case.
      if (LowerClass(cls) != u"combobox") {
        EXPECT_LE(r.bottom, client.bottom) << "control " << id;
      }
    }
    if (!c.tabPage) {
      WCHAR caption[128] = {};
      GetWindowTextW(d, caption, 128);
      HDC dc = GetDC(d);
      SIZE size{};
      GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &size);
      ReleaseDC(d, dc);
      // The client width stands for the width of the title bar, with 60 pixels kept free beside
      // the text. A caption 200 pixels wide therefore needs a client area at least 260 wide.
      EXPECT_LE(size.cx + 60, client.right) << "the caption with room for the title-bar buttons";
    }
    // The dialog is destroyed before the next case is opened, so windows do not pile up over the
    // whole table and none is left when the library is released.
    DestroyWindow(d);
    if (parent) DestroyWindow(parent);
  }
}

}  // namespace
