// Encoder version tables: key;version;release date (YYYY-MM-DD or YYYY-MM). Tables 0, 1 and 3 begin with a
// "Main source" row holding the web address the data comes from. A row that holds only its key (and a ";", so
// that the loader keeps it) is a known build whose release is not recorded here.
#include "config/Language_Tables_Data.h"

namespace orbicle {

// DivX encoder: build number (from the encoder's user data) to release version and date.
const char Encoder_Table_DivX_Text[] = R"TBL(Main source;https://www.divx.com
413;5.0.0;2002-03-04
450;
481;
484;
487;
696;
740;
795;
804;
814;
822;
830;
894;
922;
936;
959;
985;
1009;
1025;
1031;
1263;
1272;
1307;
1314;
1328;
1338;
1394;
1408;
1429;
1438;
1453;
1461;
1528;
1571;
1594;
1599;
1612;
1697;
1737;
1786;
1828;
1893;
1910;
1913;
1915;
1920;
1977;
1988;
2075;
2081;
2086;
2201;
2207;
2292;
2306;
2309;
2318;
2396;
2432;
2510;
2521;
2559;
2676;
2816;
2851;6.8.5;2009-08-20
)TBL";

// Xvid encoder: build number (from the encoder's user data) to version and date.
const char Encoder_Table_Xvid_Text[] = R"TBL(Main source;https://www.xvid.com
1;0.0.01;2002-10-17
2;
3;
4;
5;
6;
7;
8;
9;
10;
11;
12;
13;
14;
15;
16;
17;
18;
19;
20;
21;
22;
23;
24;
25;
26;
27;
28;
29;
30;
31;
32;
33;
34;
35;
36;
37;
38;
39;
40;
41;
42;
43;
44;
45;
46;
47;
48;
49;
50;
55;
)TBL";

// AVC encoder whose version text is its own key.
const char Encoder_Table_Avc_Text[] = R"TBL(2.0.1889;2.0.1889;2006-01-11
)TBL";

// Vorbis encoder: vendor text of the identification header to library release and date.
const char Encoder_Table_Vorbis_Text[] = R"TBL(Main source;https://xiph.org/vorbis/
Xiphophorus libVorbis I 20000508;1.0 Beta 1/2;2000-05-08
Xiphophorus libVorbis I 20001031;1.0 Beta 3;2000-10-31
Xiphophorus libVorbis I 20010225;1.0 Beta 4;2001-02-25
Xiphophorus libVorbis I 20010615;1.0 RC1;2001-06-15
Xiphophorus libVorbis I 20010813;1.0 RC2;2001-08-13
Xiphophorus libVorbis I 20010816 (gtune 1);1.0 RC2 (GTune 1);2001-08-16
Xiphophorus libVorbis I 20011014 (GTune 2);1.0 RC2 (GTune 2);2001-10-14
Xiphophorus libVorbis I 20011217;1.0 RC3 (pre-release);2001-12-17
Xiphophorus libVorbis I 20011231;1.0 RC3;2001-12-31
Xiph.Org libVorbis I 20020717;1.0;2002-07-17
Xiph.Org/Sjeng.Org libVorbis I 20020717 (GTune 3, beta 1);1.0 (GTune 3, beta 1);2002-07-17
Xiph.Org libVorbis I 20030308;1.0.1 (development);2003-03-08
Xiph.Org libVorbis I 20030909;1.0.1;2003-09-09
Xiph.Org/Sjeng.Org libVorbis I 20030909 (GTune 3, beta 2) EXPERIMENTAL;1.0.1 (GTune 3, beta 2, experimental);2003-09-09
Xiph.Org libVorbis I 20031230 (1.0.1);1.0.1;2003-12-30
Xiph.Org/Sjeng.Org libVorbis I 20031230 (GTune 3, beta 2);1.0.1 (GTune 3, beta 2);2003-12-30
AO aoTuV b2 [20040420] (based on Xiph.Org's 1.0.1);aoTuV b2;2004-04-20
Xiph.Org libVorbis I 20040629;1.1 RC1;2004-06-29
Xiph.Org libVorbis I 20040920;1.1;2004-09-20
AO aoTuV b3 [20041120] (based on Xiph.Org's libVorbis);aoTuV b3;2004-11-20
Xiph.Org libVorbis I 20050304;1.1.1/1.1.2;2005-03-04
AO aoTuV b4 [20050617] (based on Xiph.Org's libVorbis);aoTuV b4;2005-06-17
BS Lancer [20050709] (based on aoTuV b4 [20050617]);Lancer (aoTuV b4);2005-07-09
AO aoTuV b4a [20051105] (based on Xiph.Org's libVorbis);aoTuV b4a;2005-11-05
AO aoTuV b4b [20051117] (based on Xiph.Org's libVorbis);aoTuV b4b;2005-11-17
BS Lancer [20051121] (based on aoTuV b4b [20051117]);Lancer (aoTuV b4b);2005-11-21
AO aoTuV pre-beta5 [20060321] (based on Xiph.Org's libVorbis);aoTuV pre-beta 5;2006-03-21
AO aoTuV b5 [20061024] (based on Xiph.Org's libVorbis);aoTuV b5;2006-10-24
Xiph.Org libVorbis I 20070622;1.2;2007-06-22
Xiph.Org libVorbis I 20100325 (Everywhere);1.3.1;2010-03-25
Xiph.Org libVorbis I 20101101 (Schaufenugget);1.3.2;2010-11-01
Xiph.Org libVorbis I 20120203 (Omnipresent);1.3.3;2012-02-03
Xiph.Org libVorbis I 20140122 (Turpakäräjiin);1.3.4;2014-01-22
Xiph.Org libVorbis I 20150105 (⛄⛄⛄⛄);1.3.5;2015-01-05
Xiph.Org libVorbis I 20180316 (Now 100% fewer shells);1.3.6;2018-03-16
Xiph.Org libVorbis I 20200704 (Reducing Environment);1.3.7;2020-07-04
)TBL";

} // namespace orbicle
