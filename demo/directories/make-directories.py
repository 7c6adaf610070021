#!/usr/bin/env python3
"""Writes the channel directories that the demo serves, one per format
Lookfar reads: rssfeeds.xml, rss.xml, opml.xml and ocs.rdf; and folders.xml,
an OPML directory in UTF-8 as feed readers export one today: channels in
nested folders, titles in Cyrillic, Persian, Chinese and accented Latin.

The channels are invented; every address lies under the reserved .example
domain. Each format gets its own theme so the four windows look different.
Run from this directory: ./make-directories.py
"""
from xml.sax.saxutils import escape, quoteattr

TECH = [
    ("Byteward Daily", "Hardware reviews, chip news and the occasional teardown", "byteward"),
    ("Compiler Corner", "Notes from people who write optimisers for a living", "compilercorner"),
    ("The Kernel Log", "What changed in the kernels this week, explained slowly", "kernellog"),
    ("Open Source Weekly", "Releases, forks and licence quarrels from the free software world", "osweekly"),
    ("Packet Pushers Digest", "Routing, switching and the odd outage post-mortem", "packetdigest"),
    ("Pixel & Vector", "Graphics programming, shaders and font rendering", "pixelvector"),
    ("Database Dispatch", "Indexes, query planners and storage engines", "dbdispatch"),
    ("Retro Computing Gazette", "Restoring old machines and the software that ran on them", "retrogazette"),
    ("Security Bulletin Board", "Advisories and patches, summarised each morning", "secboard"),
    ("The Frontend Ledger", "Browsers, layout engines and the web platform", "frontendledger"),
    ("Embedded Matters", "Microcontrollers, real-time systems and tiny boards", "embeddedmatters"),
    ("Cloud Cost Watch", "What the big hosting providers charge this month", "cloudcost"),
    ("api changelog", "Breaking changes in popular web APIs, as they land", "apichangelog"),
    ("Keyboard & Mouse", "Input devices, ergonomics and desk setups", "keyboardmouse"),
    ("Linux Desktop Notes", "Window managers, themes and desktop releases", "linuxdesktop"),
    ("Mobile Dev Review", "Phone platforms, app stores and toolkits", "mobiledev"),
    ("_drafts from the lab", "Unfinished experiments from a hardware hacking club", "labdrafts"),
    ("Storage Today", "Disks, file systems and backup strategies", "storagetoday"),
    ("Testing Times", "Unit tests, fuzzing and continuous integration", "testingtimes"),
    ("The Protocol Review", "Standards bodies, drafts and new network protocols", "protocolreview"),
    ("Virtual Machines Monthly", "Hypervisors, containers and emulators", "vmmonthly"),
    ("Game Engine Journal", "Physics, rendering and tools for game makers", "gameengine"),
    ("Accessibility First", "Building software everyone can use", "a11yfirst"),
    ("Quantum Bits", "Progress reports from quantum computing labs", "quantumbits"),
    ("Robotics Roundup", "Arms, wheels and the software that drives them", "roboticsroundup"),
    ("Shell Scripting Tips", "One small trick for the command line every day", "shelltips"),
    ("Type Systems Now", "Programming language theory for working programmers", "typesystems"),
    ("Version Control Chronicle", "Branching models, merge tools and repository hosting", "vcchronicle"),
    ("Web Performance Log", "Making pages load faster, measured", "webperf"),
    ("Zero Day Watch", "Vulnerabilities disclosed in the wild", "zeroday"),
    ("Assembly Required", "Low-level programming, one instruction at a time", "assemblyrequired"),
    ("Hardware Startups", "Funding rounds and launches of new gadget makers", "hwstartups"),
]

WORLD = [
    ("Harbour Town Gazette", "Local news from the harbour district and the islands", "harbourtown"),
    ("Northern Plains Courier", "Farming, weather and politics of the northern counties", "plainscourier"),
    ("The Valley Observer", "Independent reporting from the river valley", "valleyobserver"),
    ("Capital Evening Post", "Parliament, ministries and city hall", "eveningpost"),
    ("Coastal Weather Service", "Forecasts and storm warnings for the coast", "coastalweather"),
    ("Mountain Pass Herald", "Roads, avalanche reports and village life", "passherald"),
    ("Eastside Community News", "Schools, clubs and neighbourhood meetings", "eastside"),
    ("The Daily Ferry", "Timetables, delays and stories from the crossings", "dailyferry"),
    ("Metro Transit Alerts", "Service changes on buses, trams and trains", "transitalerts"),
    ("Island Radio Newsroom", "Hourly bulletins from the island radio station", "islandradio"),
    ("Old Town Chronicle", "History, heritage and the old market square", "oldtown"),
    ("Regional Business Wire", "Company results and openings across the region", "bizwire"),
    ("The Lakeside Times", "Fishing, tourism and the lake authority", "lakesidetimes"),
    ("University Press Office", "Research news and campus announcements", "unipress"),
    ("City Council Minutes", "Agendas and decisions of the city council", "councilminutes"),
    ("Southern Highlands Post", "Stories from the highland towns", "highlandspost"),
    ("Airport Departures Desk", "Delays, new routes and terminal works", "departures"),
    ("The Courthouse Reporter", "Cases and verdicts from the district court", "courthouse"),
    ("Farmers' Market Weekly", "What is in season and who is selling it", "marketweekly"),
    ("Public Library Notes", "Readings, new arrivals and opening hours", "librarynotes"),
    ("River Authority Bulletins", "Water levels, flood warnings and lock closures", "riverauthority"),
    ("The Evening Lantern", "Culture and nightlife after dark", "eveninglantern"),
    ("Western Districts Echo", "News from the western suburbs", "westernecho"),
    ("Health Board Updates", "Clinics, vaccination days and waiting times", "healthboard"),
    ("Schools & Colleges Digest", "Term dates, results and new buildings", "schoolsdigest"),
    ("Port Shipping News", "Arrivals, departures and cargo at the port", "portshipping"),
    ("Rail Works Notices", "Engineering works and replacement buses", "railworks"),
    ("The Sunday Almanac", "Long reads for a slow weekend", "sundayalmanac"),
    ("Youth Sports Roundup", "Results from the junior leagues", "youthsports"),
    ("Parks & Gardens Journal", "Planting, events and park closures", "parksgardens"),
]

SCIENCE = [
    ("Astronomy Picture Notes", "One sky photograph a day with a short explanation", "astronotes"),
    ("Backyard Birdwatch", "Sightings, migrations and feeder tips", "birdwatch"),
    ("Chemistry Set", "Reactions you can safely watch from a distance", "chemistryset"),
    ("Deep Sea Dispatches", "Expeditions to the ocean floor", "deepsea"),
    ("Earth Science Today", "Volcanoes, earthquakes and plate tectonics", "earthscience"),
    ("Fossil Hunters' Log", "Digs, finds and museum openings", "fossilhunters"),
    ("Genetics Explained", "New papers in plain language", "genetics"),
    ("History of Mathematics", "Stories behind famous theorems", "mathhistory"),
    ("Insect Almanac", "Beetles, bees and everything with six legs", "insectalmanac"),
    ("Jazz Archive Radio", "Recordings rescued from old tapes", "jazzarchive"),
    ("Kitchen Physics", "Why bread rises and sauces split", "kitchenphysics"),
    ("Lighthouse Keepers' Society", "Maintaining the old lights of the coast", "lighthouses"),
    ("Maps & Cartography", "New maps, old maps and how they are made", "cartography"),
    ("Night Sky Calendar", "Eclipses, meteor showers and planets this month", "nightsky"),
    ("Orchestra Rehearsal Notes", "Behind the scenes at the city orchestra", "orchestra"),
    ("Poetry Every Morning", "A short poem to start the day", "poetrydaily"),
    ("Quiet Hours Reading Club", "Book discussions, chapter by chapter", "readingclub"),
    ("Rainforest Research Station", "Field notes from the canopy", "rainforest"),
    ("Sculpture Garden", "New works and open studios", "sculpture"),
    ("Theatre Listings", "What is on stage this week", "theatre"),
    ("Urban Wildlife", "Foxes, falcons and other city dwellers", "urbanwildlife"),
    ("Vintage Photography", "Cameras, darkrooms and old prints", "vintagephoto"),
    ("Weather Balloon Club", "Launches, recoveries and the data they bring back", "balloonclub"),
    ("Xylophone & Percussion", "Mallets, rhythms and ensemble news", "percussion"),
    ("Yeast & Fermentation", "Bread, beer and pickles, scientifically", "fermentation"),
    ("Zoology Field Guide", "A species profile every week", "zoologyguide"),
    ("\xc4sthetik Review", "Design criticism in two languages", "aesthetik"),
    ("architecture walks", "Guided walks past remarkable buildings", "archwalks"),
]

SPORTS = [
    ("Athletics Results Service", "Track and field results as they come in", "athletics"),
    ("Basketball Box Scores", "Every game of the national league", "basketball"),
    ("Chess Tournament Live", "Pairings, results and annotated games", "chesslive"),
    ("Cycling Stage Reports", "Stage by stage through the summer tours", "cycling"),
    ("Football League Table", "Standings and fixtures of the league", "footballtable"),
    ("Golf Clubhouse News", "Competitions and course conditions", "golfclub"),
    ("Handball Weekly", "Results and transfers in handball", "handball"),
    ("Ice Hockey Bulletin", "Games, goals and penalties", "icehockey"),
    ("Marathon Calendar", "Races near you, with entry deadlines", "marathons"),
    ("Rowing Regatta News", "Crews, courses and regatta results", "rowing"),
    ("Sailing Race Tracker", "Positions of the ocean race fleet", "sailing"),
    ("Tennis Draw Updates", "Draws and scores from the tournaments", "tennis"),
    ("Volleyball Net", "Indoor and beach volleyball news", "volleyball"),
    ("Winter Sports Report", "Snow, slopes and ski-jumping", "wintersports"),
    ("Stock Market Close", "How the main indices closed today", "marketclose"),
    ("Commodities Ticker", "Oil, grain and metal prices", "commodities"),
    ("Currency Exchange Rates", "Daily reference rates of the main currencies", "fxrates"),
    ("Small Business Advice", "Tax dates, grants and practical tips", "smallbiz"),
    ("Startup Funding Tracker", "Who raised how much this week", "funding"),
    ("Retail Sales Monitor", "Shops, footfall and seasonal sales", "retail"),
    ("Property Market Watch", "Prices and planning applications", "property"),
    ("Energy Prices Today", "Electricity and gas tariffs compared", "energyprices"),
    ("Shipping & Logistics", "Freight rates and port congestion", "logistics"),
    ("Personal Finance Notes", "Savings, pensions and household budgets", "personalfinance"),
    ("Agriculture Markets", "Livestock auctions and crop prices", "agrimarkets"),
    ("Employment Figures", "Monthly jobs data explained", "employment"),
]


def feed(slug, domain, kind="rss.xml"):
    return "http://%s.example/%s/%s" % (domain, slug, kind)


# One channel that the demo's own server answers (it writes its port in place
# of @PORT@), so that a preview has something to show.
SERVED = ("Harbour Weather", "Tides, winds and warnings for the harbour (served by the demo)",
          "http://127.0.0.1:@PORT@/channels/harbour-weather.rss")


def rssfeeds(channels):
    out = ['<?xml version="1.0" encoding="windows-1252"?>',
           "<!-- A directory of technology channels in the rssfeeds format. -->",
           "<rssfeeds>"]
    out += ["  <channel>",
            "    <title>%s</title>" % escape(SERVED[0]),
            "    <description>%s</description>" % escape(SERVED[1]),
            "    <link>%s</link>" % SERVED[2],
            "  </channel>"]
    for title, desc, slug in channels:
        out += ["  <channel>",
                "    <title>%s</title>" % escape(title),
                "    <description>%s</description>" % escape(desc),
                "    <link>%s</link>" % feed(slug, "techfeeds"),
                "  </channel>"]
    out.append("</rssfeeds>")
    return out


def rss(channels):
    out = ['<?xml version="1.0" encoding="windows-1252"?>',
           '<rss version="0.91">',
           "  <channel>",
           "    <title>Regional news channels</title>",
           "    <link>http://directory.example/regional/</link>",
           "    <description>Local and regional newsrooms that publish RSS</description>",
           "    <language>en</language>"]
    for title, desc, slug in channels:
        out += ["    <item>",
                "      <title>%s</title>" % escape(title),
                "      <link>%s</link>" % feed(slug, "regional", "news.rss"),
                "      <description>%s</description>" % escape(desc),
                "    </item>"]
    out += ["  </channel>", "</rss>"]
    return out


def opml(channels):
    out = ['<?xml version="1.0" encoding="windows-1252"?>',
           '<opml version="1.1">',
           "  <head>",
           "    <title>Science and culture channels</title>",
           "    <ownerName>Directory editors</ownerName>",
           "  </head>",
           "  <body>"]
    for title, desc, slug in channels:
        out.append('    <outline type="rss" text=%s description=%s xmlUrl=%s htmlUrl=%s/>' % (
            quoteattr(title), quoteattr(desc), quoteattr(feed(slug, "culture", "feed.xml")),
            quoteattr("http://%s.culture.example/" % slug)))
    # A grouping outline: its children are not channels of this directory
    # (only outlines directly under body are), and it has no xmlUrl itself.
    out += ['    <outline text="Archived channels">',
            '      <outline text="Old Almanac" description="No longer updated" '
            'xmlUrl="http://culture.example/old/feed.xml"/>',
            "    </outline>",
            "  </body>", "</opml>"]
    return out


def ocs(channels):
    out = ['<?xml version="1.0" encoding="windows-1252"?>',
           '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"',
           '         xmlns:dc="http://purl.org/metadata/dublin_core#"',
           '         xmlns:ocs="http://alchemy.openjava.org/ocs/directory#">',
           '  <rdf:description about="http://directory.example/sports-business.rdf">',
           "    <dc:title>Sports and business channels</dc:title>",
           "    <dc:creator>Directory editors</dc:creator>",
           "    <dc:description>Results, scores and market figures</dc:description>"]
    for title, desc, slug in channels:
        out += ['    <rdf:description about="http://%s.sportsbiz.example/">' % slug,
                "      <dc:title>%s</dc:title>" % escape(title),
                "      <dc:description>%s</dc:description>" % escape(desc),
                "      <dc:language>en</dc:language>",
                '      <rdf:description about="%s">' % feed(slug, "sportsbiz", "summary.rdf"),
                "        <ocs:format>http://my.netscape.com/rdf/simple/0.9/</ocs:format>",
                "        <ocs:updatePeriod>hourly</ocs:updatePeriod>",
                "      </rdf:description>",
                # The last format that has an address is the one subscribed.
                '      <rdf:description about="%s">' % feed(slug, "sportsbiz", "full.rss"),
                "        <ocs:format>http://backend.userland.com/rss091</ocs:format>",
                "        <ocs:updatePeriod>daily</ocs:updatePeriod>",
                "      </rdf:description>",
                "    </rdf:description>"]
    out += ["  </rdf:description>", "</rdf:RDF>"]
    return out


# The folders of folders.xml: (folder, [channel or subfolder, ...]). A channel
# is (text, title, description, slug); text or title may be None, as feed
# readers leave one out, and most have no description, as in their exports.
# The first folder's channels sit directly in the body: they have all three
# attributes, so even a reader of top-level channels lists them.
WORLD_SCRIPTS = [
    (None, [
        ("Caf\u00e9 des Sciences", None, "Vulgarisation scientifique, un article par jour", "cafesciences"),
        ("\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f", None,
         "\u0413\u043b\u0430\u0432\u043d\u044b\u0435 \u0441\u043e\u0431\u044b\u0442\u0438\u044f "
         "\u0437\u0430 \u0434\u0435\u043d\u044c", "novosti"),
        ("\u0627\u062e\u0628\u0627\u0631 \u0641\u0646\u0627\u0648\u0631\u06cc", None,
         "\u062a\u0627\u0632\u0647\u200c\u062a\u0631\u06cc\u0646 \u062e\u0628\u0631\u0647\u0627\u06cc "
         "\u062f\u0646\u06cc\u0627\u06cc \u0641\u0646\u0627\u0648\u0631\u06cc", "fanavari"),
        ("\u79d1\u5b66\u65b0\u95fb", None, "\u6bcf\u65e5\u79d1\u5b66\u62a5\u9053", "kexue"),
    ]),
    ("\u041d\u0430\u0443\u043a\u0430 \u0438 \u0442\u0435\u0445\u043d\u0438\u043a\u0430", [
        ("\u0425\u0430\u0431\u0440 \u0438 \u0434\u0440\u0443\u0437\u044c\u044f", None, None, "habr"),
        (None, "\u0416\u0443\u0440\u043d\u0430\u043b \u00ab\u0417\u043d\u0430\u043d\u0438\u0435\u00bb",
         None, "znanie"),
        ("\u041a\u043e\u0441\u043c\u043e\u0441", [
            ("\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u043a\u043e\u0441\u043c\u043e\u043d\u0430"
             "\u0432\u0442\u0438\u043a\u0438", None, None, "kosmos"),
        ]),
    ]),
    ("\u0641\u0627\u0631\u0633\u06cc", [
        ("\u0648\u0628\u0644\u0627\u06af \u0628\u0631\u0646\u0627\u0645\u0647\u200c\u0646\u0648\u06cc"
         "\u0633\u06cc", None, None, "barnamenevisi"),
        ("\u0634\u0639\u0631 \u0627\u0645\u0631\u0648\u0632",
         "\u0634\u0639\u0631 \u0627\u0645\u0631\u0648\u0632", None, "sher"),
    ]),
    ("\u4e2d\u6587", [
        ("\u9605\u8bfb\u7b14\u8bb0", None, None, "yuedu"),
        ("\u79d1\u6280", [
            ("\u5f00\u6e90\u5468\u520a", None, "\u6bcf\u5468\u5f00\u6e90\u8f6f\u4ef6\u65b0\u95fb",
             "kaiyuan"),
            ("", "\u786c\u4ef6\u8bc4\u6d4b", None, "yingjian"),
        ]),
    ]),
    ("Europe", [
        ("\u00d6kologie heute", None, None, "oekologie"),
        ("\u0141\u00f3d\u017a Kultura", None, "Teatr, muzyka i wystawy", "lodz"),
        ("S\u00e3o Paulo Not\u00edcias", None, None, "saopaulo"),
        ("Espa\u00f1a \u2013 Cr\u00f3nica", None, None, "cronica"),
    ]),
]


def folders(tree):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Channels in folders, as a feed reader exports them; written by",
           "     make-directories.py. -->",
           '<opml version="2.0">',
           "  <head>",
           "    <title>Channels of the world, in folders</title>",
           "  </head>",
           "  <body>"]

    def channel(indent, text, title, desc, slug):
        attrs = ['type="rss"']
        if text is not None:
            attrs.append("text=%s" % quoteattr(text))
        if title is not None:
            attrs.append("title=%s" % quoteattr(title))
        if desc is not None:
            attrs.append("description=%s" % quoteattr(desc))
        attrs.append("xmlUrl=%s" % quoteattr(feed(slug, "world", "feed.xml")))
        attrs.append("htmlUrl=%s" % quoteattr("http://%s.world.example/" % slug))
        out.append("%s<outline %s/>" % (indent, " ".join(attrs)))

    def items(indent, entries):
        for entry in entries:
            if isinstance(entry[1], list):
                out.append("%s<outline text=%s title=%s>" % (indent, quoteattr(entry[0]), quoteattr(entry[0])))
                items(indent + "  ", entry[1])
                out.append("%s</outline>" % indent)
            else:
                channel(indent, *entry)

    for name, entries in tree:
        if name is None:
            items("    ", entries)
        else:
            items("    ", [(name, entries)])
    out += ["  </body>", "</opml>"]
    return out


def write(name, lines, encoding="cp1252"):
    with open(name, "w", encoding=encoding, newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    write("rssfeeds.xml", rssfeeds(TECH))
    write("rss.xml", rss(WORLD))
    write("opml.xml", opml(SCIENCE))
    write("ocs.rdf", ocs(SPORTS))
    write("folders.xml", folders(WORLD_SCRIPTS), "utf-8")
