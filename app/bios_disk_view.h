// The geometry the BIOS fixed-disk service reports for BIOS drives 80h and 81h.
#pragma once

// One answer of INT 13h function 08h (get drive parameters), decoded.
struct BiosDiskAnswer {
    int failed;     // the carry flag: the BIOS reported an error
    int cylinders;  // the highest cylinder number, ten bits, as the BIOS gives it
    int heads;      // the highest head number + 1
    int sectors;    // per track
    int disks;      // fixed disks in the system (DL)
};

// Asks the BIOS about drive (80h, 81h) and decodes its registers into *answer.
void query_bios_disk(int drive, BiosDiskAnswer* answer);
