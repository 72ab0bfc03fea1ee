// odg_test.cpp: the editable drawing: its shapes, hatches, dashes and text read back with
// XPath, its package, and an office suite's picture and PDF of it against drawview's own.
#include "support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

using namespace drawtest;

namespace {

// A command's standard output; status set to its exit status.
std::string Output(const std::string &command, int &status) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// An XPath expression's value over a document, by xmllint (names by their local part, as
// xmllint registers no ODF prefixes).
std::string XPath(const std::string &file, const std::string &expr) {
    int status = 0;
    std::string out = Output(std::string(DRAWVIEW_XMLLINT) + " --xpath " + Quote(expr) + " " +
                                 Quote(file) + " 2>/dev/null",
                             status);
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string E(const std::string &name) { return "*[local-name()='" + name + "']"; }
std::string Count(const std::string &path) { return "count(" + path + ")"; }

struct Expect {
    std::string expr, value;
};

// Worked out from the examples' sources: every figure, its native shape or path, and
// what its style carries (lengths in inches: 480 units to the inch).
const std::map<std::string, std::vector<Expect>> kExamples = {
    {"house",
     {
         {Count("//" + E("rect")), "6"},    // the page, the walls, the chimney, the door, 2 windows
         {Count("//" + E("ellipse")), "1"}, // the sun
         {Count("//" + E("path")), "10"},   // ground, path, 3 posts, roof, smoke, 3 rays
         {Count("//" + E("g") + "/" + E("path")), "3"}, // the fence is a group of its posts
         // The chimney moved down by its shift of 200: 2500,900 to 2700,1200.
         {"string((//" + E("rect") + ")[3]/@*[local-name()='x'])", "5.2083in"},
         {"string((//" + E("rect") + ")[3]/@*[local-name()='y'])", "1.8750in"},
         {"string((//" + E("rect") + ")[3]/@*[local-name()='height'])", "0.6250in"},
         {"string((//" + E("rect") + ")[4]/@*[local-name()='corner-radius'])", "0.1250in"},
         // The path's backward diagonal, the windows' cross and vertical hatches.
         {Count("//" + E("hatch")), "3"},
         {"string(//" + E("hatch") + "[1]/@*[local-name()='rotation'])", "450"},
         {"string(//" + E("hatch") + "[1]/@*[local-name()='color'])", "#a08060"},
         {"string(//" + E("hatch") + "[2]/@*[local-name()='style'])", "double"},
         {"string(//" + E("hatch") + "[3]/@*[local-name()='rotation'])", "900"},
         {"string(//" + E("hatch") + "[3]/@*[local-name()='distance'])", "0.1000in"},
         // Dot (10 units: one on, one off), dash (4 on, 2 off), dash-dot (4, 2, 1, 2).
         {Count("//" + E("stroke-dash")), "3"},
         {"string(//" + E("stroke-dash") + "[1]/@*[local-name()='dots1-length'])", "0.0208in"},
         {"string(//" + E("stroke-dash") + "[2]/@*[local-name()='dots1-length'])", "0.0833in"},
         {"string(//" + E("stroke-dash") + "[2]/@*[local-name()='distance'])", "0.0417in"},
         {"string(//" + E("stroke-dash") + "[3]/@*[local-name()='dots2-length'])", "0.0208in"},
         // The page: 4800 x 3600 units.
         {"string(//" + E("page-layout-properties") + "/@*[local-name()='page-width'])",
          "10.0000in"},
         {"string(//" + E("page-layout-properties") + "/@*[local-name()='page-height'])",
          "7.5000in"},
     }},
    {"chart",
     {
         {Count("//" + E("rect")), "5"},  // the page and the four bars
         {Count("//" + E("path")), "13"}, // 5 pies, a chord, 2 arcs, 2 polylines, 3 curves
         // The third bar grown by its size change to 3800,1500 - 4100,3000.
         {"string((//" + E("rect") + ")[4]/@*[local-name()='y'])", "3.1250in"},
         {"string((//" + E("rect") + ")[4]/@*[local-name()='height'])", "3.1250in"},
         {Count("//" + E("hatch")), "5"},
         {"string(//" + E("hatch") + "[2]/@*[local-name()='rotation'])", "1350"},
         {"string(//" + E("hatch") + "[4]/@*[local-name()='style'])", "double"},
         {"string(//" + E("hatch") + "[4]/@*[local-name()='rotation'])", "450"},
         {Count("//" + E("span")), "5"},
     }},
    {"text",
     {
         {Count("//" + E("span")), "10"},
         {Count("//" + E("text-box")), "10"},
         {"string(//" + E("style") + "[@*[local-name()='name']='Span1']/" + E("text-properties") +
              "/@*[local-name()='font-style'])",
          "italic"},
         {"string(//" + E("style") + "[@*[local-name()='name']='Span1']/" + E("text-properties") +
              "/@*[local-name()='font-weight'])",
          "bold"},
         {"string(//" + E("style") + "[@*[local-name()='name']='Span2']/" + E("text-properties") +
              "/@*[local-name()='text-underline-style'])",
          "solid"},
         {"string(//" + E("style") + "[@*[local-name()='name']='Span2']/" + E("text-properties") +
              "/@*[local-name()='text-line-through-style'])",
          "solid"},
         {"string(//" + E("style") + "[@*[local-name()='name']='Span2']/" + E("text-properties") +
              "/@*[local-name()='font-name'])",
          "DejaVu Sans Mono"},
         // A height of 120 units is an em of a quarter inch.
         {"string(//" + E("style") + "[@*[local-name()='name']='Span4']/" + E("text-properties") +
              "/@*[local-name()='font-size'])",
          "18.0000pt"},
     }},
};

TEST(Odg, ShapesHatchesDashesAndTextAsWorkedOut) {
    for (const auto &[name, expects] : kExamples) {
        TempDir dir;
        std::string fodg = dir.File("e.fodg");
        Result run = Drawview({"render", Example(name), "-o", fodg});
        ASSERT_EQ(run.status, 0) << name << run.err;
        std::string lint = std::string(DRAWVIEW_XMLLINT) + " --noout " + Quote(fodg);
        EXPECT_EQ(std::system(lint.c_str()), 0) << name << ": not well-formed XML";
        for (const Expect &e : expects) {
            EXPECT_EQ(XPath(fodg, e.expr), e.value) << name << ": " << e.expr;
        }
    }
}

// The strings of the text items, in drawing order, as dump --json gives them.
std::vector<std::string> DumpStrings(const std::string &drawing) {
    std::vector<std::string> strings;
    for (const std::string &line : Lines(Drawview({"dump", "--json", drawing}).out)) {
        if (JsonString(line, "name") == "text") {
            strings.push_back(JsonString(line, "text"));
        }
    }
    return strings;
}

TEST(Odg, TextStaysTextEqualToTheDump) {
    for (const char *name : {"house", "chart", "diagram", "text"}) {
        TempDir dir;
        std::string fodg = dir.File("e.fodg");
        ASSERT_EQ(Drawview({"render", Example(name), "-o", fodg}).status, 0) << name;
        std::vector<std::string> spans;
        int n = std::stoi(XPath(fodg, Count("//" + E("span"))));
        for (int i = 1; i <= n; ++i) {
            spans.push_back(
                XPath(fodg, "string((//" + E("span") + ")[" + std::to_string(i) + "])"));
        }
        EXPECT_EQ(spans, DumpStrings(Example(name))) << name;
    }
}

TEST(Odg, PackageIsDeterministicWithItsMimetypeFirst) {
    TempDir dir;
    std::string a = dir.File("a.odg"), b = dir.File("b.odg");
    ASSERT_EQ(Drawview({"render", Example("house"), "-o", a}).status, 0);
    ASSERT_EQ(Drawview({"render", Example("house"), "-o", b}).status, 0);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    std::string bytes = ReadFile(a);
    ASSERT_GT(bytes.size(), 81u);
    EXPECT_EQ(bytes.substr(30, 51), "mimetypeapplication/vnd.oasis.opendocument.graphics");
    int status = 0;
    std::string names = Output("python3 -c \"import zipfile,sys; print(' '.join("
                               "zipfile.ZipFile(sys.argv[1]).namelist()))\" " +
                                   Quote(a),
                               status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names, "mimetype content.xml styles.xml settings.xml meta.xml "
                     "META-INF/manifest.xml\n");
}

TEST(Odg, HostileAndCutDrawingsGiveADocumentOrAClearError) {
    namespace fs = std::filesystem;
    std::vector<std::string> inputs;
    for (const auto &entry :
         fs::directory_iterator(std::string(DRAWVIEW_FUZZ_DIR) + "/corpus/render")) {
        inputs.push_back(entry.path().string());
    }
    std::sort(inputs.begin(), inputs.end());
    inputs.resize(std::min<size_t>(inputs.size(), 40));
    std::string house = ReadFile(Example("house"));
    TempDir dir;
    for (size_t cut : {size_t{10}, house.size() / 2, house.size() - 1}) {
        std::string path = dir.File("cut" + std::to_string(cut) + ".sgf");
        WriteFile(path, house.substr(0, cut));
        inputs.push_back(path);
    }
    for (const std::string &input : inputs) {
        Result run = Drawview({"render", input, "-o", dir.File("out.odg")});
        EXPECT_TRUE(run.status == 0 || run.status == 1) << input << ": " << run.err;
        if (run.status == 1) {
            EXPECT_NE(run.err.find("drawview: "), std::string::npos) << input;
        }
    }
}

} // namespace

namespace {

// The office suite, headless, with a profile of its own so that tests can run side by side;
// its messages are kept for the failure's reason.
struct Office {
    TempDir dir;
    bool Convert(const std::string &input, const std::string &to, std::string &why) {
        std::string command = std::string(DRAWVIEW_SOFFICE) + " -env:UserInstallation=file://" +
                              dir.File("profile") + " --headless --norestore --convert-to " +
                              Quote(to) + " --outdir " + Quote(dir.path) + " " + Quote(input) +
                              " 2>&1";
        int status = 0;
        why = Output(command, status);
        return status == 0;
    }
};

// An office suite draws edges, dashes and glyphs with its own antialiasing and hinting, and
// anchors a hatch's lines to the shape where drawview anchors them to the page (and draws
// them one pixel wide), so the pictures are compared region by region: the page in 16 x 12
// regions, the mean colour of each within kRegionLimit levels on every channel, and the
// mean difference of the whole page's pixels under kMeanLimit.
constexpr int kColumns = 16, kRows = 12;
constexpr double kRegionLimit = 32, kMeanLimit = 8;

// The text with every run of white space made one space.
std::string Words(const std::string &text) {
    std::string out;
    for (char c : text) {
        bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
        if (!space) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

TEST(OdgOffice, PictureMatchesRegionByRegionAndPdfAHoldsTheText) {
    for (const char *name : {"house", "chart", "diagram", "text"}) {
        Office office;
        TempDir dir;
        std::string odg = dir.File(std::string(name) + ".odg"), png = dir.File("direct.png");
        ASSERT_EQ(Drawview({"render", Example(name), "-o", odg}).status, 0) << name;
        ASSERT_EQ(Drawview({"render", Example(name), "-o", png}).status, 0) << name;
        std::string why;
        ASSERT_TRUE(office.Convert(odg, "png", why)) << "the office suite failed: " << why;
        Image direct = LoadPng(png), suite = LoadPng(office.dir.File(std::string(name) + ".png"));
        ASSERT_GT(suite.width, 0) << name << ": the office suite wrote no PNG: " << why;
        ASSERT_EQ(suite.width, direct.width) << name;
        ASSERT_EQ(suite.height, direct.height) << name;
        double total = 0;
        for (int ry = 0; ry < kRows; ++ry) {
            for (int rx = 0; rx < kColumns; ++rx) {
                for (int shift : {0, 8, 16}) {
                    double a = 0, b = 0;
                    int n = 0;
                    for (int y = ry * direct.height / kRows; y < (ry + 1) * direct.height / kRows;
                         ++y) {
                        for (int x = rx * direct.width / kColumns;
                             x < (rx + 1) * direct.width / kColumns; ++x) {
                            const int p = static_cast<int>((direct.At(x, y) >> shift) & 0xFF);
                            const int q = static_cast<int>((suite.At(x, y) >> shift) & 0xFF);
                            a += p;
                            b += q;
                            total += std::abs(p - q);
                            ++n;
                        }
                    }
                    EXPECT_LT(std::fabs(a - b) / n, kRegionLimit)
                        << name << ": region " << rx << "," << ry << " channel " << shift / 8;
                }
            }
        }
        EXPECT_LT(total / (3.0 * direct.pixels.size()), kMeanLimit) << name;

        // PDF/A-2b, and its text holds every string of the drawing.
        ASSERT_TRUE(office.Convert(
            odg, "pdf:draw_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"2\"}}",
            why))
            << why;
        std::string pdf = office.dir.File(std::string(name) + ".pdf");
        EXPECT_NE(ReadFile(pdf).find("pdfaid:part"), std::string::npos) << name << ": not PDF/A";
        int status = 0;
        // In content order (-raw), where a turned line may break into words.
        std::string text =
            Words(Output(std::string(DRAWVIEW_PDFTOTEXT) + " -raw " + Quote(pdf) + " -", status));
        EXPECT_EQ(status, 0) << name;
        for (const std::string &s : DumpStrings(Example(name))) {
            EXPECT_NE(text.find(Words(s)), std::string::npos) << name << ": " << s << " not in\n"
                                                              << text;
        }
    }
}

TEST(OdgOffice, ConvertsOnToEmfWmfAndEps) {
    Office office;
    TempDir dir;
    std::string odg = dir.File("house.odg");
    ASSERT_EQ(Drawview({"render", Example("house"), "-o", odg}).status, 0);
    struct Form {
        const char *format;
        size_t at;
        std::string magic;
    };
    for (const Form &f : {Form{"emf", 40, " EMF"}, Form{"wmf", 0, "\xD7\xCD\xC6\x9A"},
                          Form{"eps", 0, "%!PS-Adobe"}}) {
        std::string why;
        ASSERT_TRUE(office.Convert(odg, f.format, why)) << f.format << ": " << why;
        std::string bytes = ReadFile(office.dir.File(std::string("house.") + f.format));
        ASSERT_GT(bytes.size(), f.at + f.magic.size()) << f.format << ": " << why;
        EXPECT_EQ(bytes.substr(f.at, f.magic.size()), f.magic) << f.format;
    }
}

} // namespace

#include "host/odg/odg_target.h"

namespace {

TEST(OdgBound, FiguresPastTheDocumentsBoundAreLeftOutAndCounted) {
    VwDrawingHeader header{};
    header.right = 4800;
    header.bottom = 3600;
    header.unitsX = header.unitsY = 480;
    constexpr uint64_t kBound = 20000; // bytes of XML, the page and its styles included
    std::string why;
    auto target = drawview::OdgTarget::Open(header, true, kBound, why);
    ASSERT_NE(target, nullptr) << why;
    drawview::OdgTarget &doc = *target;
    drawview::Figure figure;
    figure.path.push_back({drawview::PathOp::Rectangle, {{0, 0}, {100, 100}, {}}});
    figure.closed = true;
    figure.fill.style = VW_FILL_SOLID;
    cairo_matrix_init_identity(&figure.transform);
    constexpr int kFigures = 1000;
    for (int i = 0; i < kFigures; ++i) {
        figure.path[0].p[0] = {static_cast<double>(i), 0};
        doc.Figure(figure);
    }
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(doc.Finish(0, out, error)) << error;
    EXPECT_GT(doc.LeftOut(), 0u);
    const std::string xml(out.begin(), out.end());
    size_t shapes = 0;
    for (size_t at = xml.find("<draw:rect"); at != std::string::npos;
         at = xml.find("<draw:rect", at + 1)) {
        ++shapes;
    }
    // Every figure is either in the document or counted out; the page's background is a
    // rectangle of its own.
    EXPECT_EQ(shapes - 1 + doc.LeftOut(), static_cast<uint64_t>(kFigures));
    // The figures stop at the first one past the bound: the document ends within a figure
    // and its closing elements of it.
    EXPECT_LT(out.size(), kBound + 4096);
}

} // namespace
