#!/usr/bin/env bash
# tarnelCV report --html on a small real experiment, opened in headless
# chromium: the page needs no network (every image a data: URI), loads with no
# console error, every image decodes, and its screenshot is not blank.
source "$(dirname "$0")/cv/common.bash"
[ -x "$BUILD_DIR/tarnelExplain" ] || { echo "built without RDKit's drawing: no HTML report"; exit 77; }
CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
[ -n "$CHROMIUM" ] || { echo "chromium not installed (tools/setup.sh installs it)"; exit 77; }
PY=/usr/bin/python3
[ -x "$PY" ] || PY=$(command -v python3)

mkdir -p data
esol_head 45 data/small.dat
printf 'ONN_HIDDEN_UNITS 5\nMNN_OUTPUTS_NUMBER 5\nMNN_HIDDEN_UNITS 5\nnEpochs 6\nepsEpoch 6\n' > small.options
expect_status 0 "$CV" split -d small.dat -t h -k 3 -M 2 --validation 0.2 --options small.options
expect_status 0 "$CV" run -t h -j 2 --train-exe "$BUILD_DIR/tarnelTrain"
plots=""
command -v gnuplot >/dev/null || plots=--no-plots
expect_status 0 "$CV" report -t h --label 'log S (mol/L)' --html $plots
page=test/h/report/report.html
expect_output "page: ./$page"

# Self-contained: no address to fetch, every image inline.
! grep -qiE '(src|href)="(https?:|//|file:)' "$page" || fail "the page refers to something outside itself"
images=$(grep -o '<img ' "$page" | wc -l)
inline=$(grep -o '<img src="data:image/\(png\|svg+xml\);base64,' "$page" | wc -l)
want=20  # the worst-predicted molecules, and the two plots when drawn
[ -n "$plots" ] || want=22
[ "$images" -eq "$want" ] && [ "$inline" -eq "$images" ] || fail "$images images, $inline inline, expected $want"
grep -q 'not drawn' "$page" && fail "a molecule was not drawn: $(grep -o 'not drawn[^<]*' "$page" | head -1)"
# predictions.csv names and writes each molecule.
awk -F, 'NR > 1 && ($6 !~ /^mol[0-9]+$/ || $7 == "") { bad = 1 } END { exit bad }' test/h/report/predictions.csv ||
  fail "predictions.csv lacks labels or SMILES"

browser() {
  local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
               --disable-component-update --disable-sync --user-data-dir="$WORK/profile-$1" --hide-scrollbars)
  [ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
  shift
  timeout 120 "$CHROMIUM" "${flags[@]}" "$@"
}

# check_in_browser PAGE IMAGES: a copy of PAGE with a checker (console errors
# and failed loads recorded from the start, the result written into the page
# once it has loaded) opened in chromium: IMAGES images, every one decoded, no error.
check_in_browser() {
  local page=$1 want=$2 name
  name=$(basename "$(dirname "$(dirname "$page")")")
  $PY - "$page" "check-$name.html" <<'PYEOF'
import sys
page = open(sys.argv[1], encoding="utf-8").read()
hook = """<script>window.__errors=[];const e0=console.error;console.error=function(){__errors.push([].join.call(arguments,' '));e0.apply(console,arguments)};
addEventListener('error',function(e){__errors.push('load error: '+((e.target&&e.target.src)||e.message))},true);</script>"""
check = """<script>addEventListener('load',function(){var im=[].slice.call(document.images);
var bad=im.filter(function(i){return !(i.complete&&i.naturalWidth>0)}).length;var p=document.createElement('pre');
p.id='tarnel-check';p.textContent='CHECK images='+im.length+' undecoded='+bad+' errors='+__errors.length+' '+__errors.join('|');
document.body.appendChild(p)});</script>"""
page = page.replace("<head>", "<head>" + hook, 1).replace("</body>", check + "</body>", 1)
open(sys.argv[2], "w", encoding="utf-8").write(page)
PYEOF
  browser "dom-$name" --enable-logging=stderr --v=0 --virtual-time-budget=5000 --dump-dom "file://$WORK/check-$name.html" \
    > "dom-$name.html" 2> "dom-$name.err" || { cat "dom-$name.err"; fail "chromium could not load $page"; }
  local result
  result=$(grep -o '<pre id="tarnel-check">[^<]*' "dom-$name.html" | sed 's/.*>//' || true)
  echo "browser, $page: $result"
  [ "$result" = "CHECK images=$want undecoded=0 errors=0 " ] || fail "$page in the browser: ${result:-no result}"
  # The page itself has no script: any console message came from the browser about the page.
  ! grep -F 'CONSOLE' "dom-$name.err" | grep -vF "check-$name.html" | grep -q . ||
    fail "console messages: $(grep -F CONSOLE "dom-$name.err")"
  if grep -F 'CONSOLE' "dom-$name.err" | grep -F "check-$name.html"; then fail "console messages from $page"; fi
}
check_in_browser "$page" "$want"

browser shot --window-size=1280,3000 --screenshot="$WORK/shot.png" "file://$WORK/$page" > shot.out 2>&1 ||
  { cat shot.out; fail "no screenshot"; }
# Not blank: decode the PNG (standard library only) and count what is not background.
$PY - shot.png <<'PYEOF' || fail "the screenshot is blank"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat, width = 8, b"", 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        channels = {2: 3, 6: 4}[colour]
        assert depth == 8
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * channels
rows, previous, pixels, inked, colours = 0, bytearray(stride), 0, 0, set()
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b, c = previous[i], previous[i - channels] if i >= channels else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    previous = line
    if y % 4: continue
    for x in range(0, width, 4):
        px = tuple(line[x * channels:x * channels + 3])
        pixels += 1
        colours.add(px)
        inked += px != (255, 255, 255)
print(f"screenshot {width}x{height}: {inked} of {pixels} sampled pixels not white, {len(colours)} colours")
sys.exit(0 if inked > 0.05 * pixels and len(colours) > 50 else 1)
PYEOF
cp shot.png "$BUILD_DIR/cv_report_html_screenshot.png"

# tarnel cv writes the same page, its molecules drawn from its own fold models and named as the input names them.
if [ -x "$BUILD_DIR/tarnel" ]; then
  head -61 "$SOURCE_DIR/data/esol.csv" > esol60.csv
  "$BUILD_DIR/tarnel" cv esol60.csv --target-col "measured log solubility in mols per litre" --id-col "Compound ID" \
    --options small.options --models 2 -k 3 -j 2 $plots -o front > front.out 2> front.err || { cat front.err; fail "tarnel cv"; }
  grep -q 'not drawn' front/report/report.html && fail "tarnel cv: $(grep -o 'not drawn[^<]*' front/report/report.html | head -1)"
  # Its fold models have a domain: the error by similarity is a third plot.
  front_want=$want
  [ -n "$plots" ] || front_want=$((want + 1))
  [ "$(grep -o '<img src="data:' front/report/report.html | wc -l)" -eq "$front_want" ] || fail "tarnel cv page images"
  grep -q '<td>Amigdalin</td>\|,Amigdalin,' front/report/report.html front/report/predictions.csv || fail "tarnel cv labels"

  # The page of several targets, and of a classification target, draws each target's worst molecules
  # with its own contributions (a classification target's in logit units).
  fixtures=$SOURCE_DIR/tests/data/endpoints
  while IFS='|' read -r name input flags drawings caption; do
    # shellcheck disable=SC2086
    "$BUILD_DIR/tarnel" cv "$fixtures/$input" $flags --options small.options --models 2 -k 3 -j 2 $plots -o "$name" \
      > "$name.out" 2> "$name.err" || { cat "$name.err"; fail "tarnel cv of $name"; }
    targetPage=$name/report/report.html
    grep -q 'not drawn' "$targetPage" && fail "$name: $(grep -o 'not drawn[^<]*' "$targetPage" | head -1)"
    [ "$(grep -o '<td class="picture"><img src="data:image/' "$targetPage" | wc -l)" -eq "$drawings" ] ||
      fail "$name: $(grep -o '<td class="picture"><img' "$targetPage" | wc -l) molecules drawn, expected $drawings"
    grep -q "$caption" "$targetPage" || fail "$name: no \"$caption\" on the page"
    check_in_browser "$targetPage" "$(grep -o '<img ' "$targetPage" | wc -l)"
  done <<'CASES'
two|two_solubilities.csv|--target-col measured --target-col esol|40|<h2>esol (regression)</h2>
ames|mutagenic.csv|--target-col Y --task classification|20|contribution to the logit
CASES
fi
echo "cv_report_html: ok (screenshot kept in $BUILD_DIR/cv_report_html_screenshot.png)"
