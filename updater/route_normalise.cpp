#include "route_normalise.h"

// Placeholder until the normalisation lands: rejects every line.
const Text kStateCodeList =
    "AK AL AR AZ CA CO CT DE FL GA HI IA ID IL IN KS KY LA MA MD ME MI MN MO MS MT NC ND NE NH "
    "NJ NM NV NY OH OK OR PA PR RI SC SK TN TX UT VA VI VT WA WI WV WY";

void normalise_route_line(Text& working_line) { working_line.clear(); }
